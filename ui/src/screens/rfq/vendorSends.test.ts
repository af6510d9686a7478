import { describe, expect, it } from "vitest";
import type { PackVersion } from "../../api/replies";
import type { PacketView, Recipient } from "./rfqModel";
import {
  lifecycleLevel,
  resumablePacket,
  SEND_CANCELLED,
  sendPackToVendor,
  sendQuestion,
  sendSequenceText,
  type SendOps,
} from "./vendorSends";
import { quantityOf } from "./VendorSends";
import { sendThenReadAgain, trackedRows, type TrackedPacket } from "../../shell/vendorTracking";

const frozen = (id: number, lifecycle: string): PackVersion => ({
  id,
  version_label: `v${id}`,
  is_frozen: true,
  lifecycle_status: lifecycle,
});
const recipient = (
  id: number,
  vendor: number,
  status: string,
  extra: Partial<Recipient> = {},
): Recipient => ({
  id,
  vendor_id: vendor,
  vendor_name_snapshot: `Vendor ${vendor}`,
  status,
  ...extra,
});

// The core as far as the send sequence sees it: packets in memory, and a
// list of the calls made. `refuse` names a call to fail once.
function fakeCore(
  latest: PackVersion,
  refuse: { call: keyof SendOps; message: string } | null = null,
) {
  const packets: PacketView[] = [];
  const versions = [latest];
  const calls: string[] = [];
  let nextRecipient = 100;
  const once = (call: keyof SendOps) => {
    calls.push(call);
    if (refuse?.call === call) {
      const message = refuse.message;
      refuse = null;
      throw { code: "validation", message };
    }
  };
  const find = (id: unknown) => packets.find((p) => p.id === Number(id))!;
  const ops: SendOps = {
    techPackVersions: async () => {
      once("techPackVersions");
      return { versions: structuredClone(versions) };
    },
    approveTechPack: async (_id, body) => {
      once("approveTechPack");
      versions.push(
        frozen(
          versions.length + 8,
          body?.for === "bulk" ? "Approved for Bulk" : "Issued for Proto",
        ),
      );
      return { frozen_version: versions.at(-1) };
    },
    rfqPackets: async () => {
      once("rfqPackets");
      return { rfq_packets: structuredClone(packets) };
    },
    createRfqPacket: async (_id, body) => {
      once("createRfqPacket");
      const made: PacketView = {
        id: packets.length + 1,
        packet_no: `EP-01-RFQ-${packets.length + 1}`,
        packet_type: String(body!.packet_type),
        version_id: Number(body!.version_id),
        status: "draft",
        quantity_total: typeof body!.quantity_total === "number" ? body!.quantity_total : 11,
        recipients: [],
      };
      packets.push(made);
      return structuredClone(made);
    },
    addRfqRecipients: async (id, body) => {
      once("addRfqRecipients");
      for (const vendor of body!.vendor_ids as number[])
        find(id).recipients!.push(recipient(nextRecipient++, vendor, "draft"));
    },
    rfqPacket: async (id) => {
      once("rfqPacket");
      return structuredClone(find(id));
    },
    exportRfqPdf: async (id) => {
      once("exportRfqPdf");
      find(id).pdf_asset_id = 77;
      find(id).status = "ready";
    },
    sendRfq: async (id, body) => {
      once("sendRfq");
      const packet = find(id);
      for (const r of packet.recipients!)
        if ((body!.recipient_ids as number[]).includes(r.id)) r.status = "sent";
      packet.status = "sent";
      return { ...structuredClone(packet), dispatch: null };
    },
  };
  return { ops, packets, calls };
}

describe("the send sequence", () => {
  it.each([
    ["Issued for Proto", 1],
    ["Approved for Bulk", 3],
    ["Costed", 0],
    [null, 0],
  ])("reads the lifecycle %j as level %d", (title, level) => {
    expect(lifecycleLevel(title)).toBe(level);
  });

  const request = (kind: "sample" | "bulk", quantity: number | null = null) => ({
    packId: 1,
    vendorId: 5,
    kind,
    quantity,
    actor: 2,
  });

  it("sends a sample without approving a pack already issued for proto", async () => {
    const core = fakeCore(frozen(3, "PP Approved"));
    const said = await sendPackToVendor(request("sample", 500), core.ops);
    expect(said).toBe("Send recorded.");
    expect(core.calls).toEqual([
      "techPackVersions",
      "rfqPackets",
      "createRfqPacket",
      "addRfqRecipients",
      "rfqPacket",
      "exportRfqPdf",
      "sendRfq",
    ]);
    // A sample send carries no quantity: the core builds one ratio set.
    expect(core.packets[0]).toMatchObject({
      version_id: 3,
      packet_type: "sample",
      quantity_total: 11,
    });
  });

  it("approves for bulk first, then says so", async () => {
    const core = fakeCore(frozen(3, "PP Approved"));
    const said = await sendPackToVendor(request("bulk", 600), core.ops);
    expect(said).toBe("Approved, then sent. Send recorded.");
    expect(core.packets[0]).toMatchObject({
      version_id: 9,
      packet_type: "bulk",
      quantity_total: 600,
    });
  });

  it.each([
    [
      "addRfqRecipients",
      [
        "techPackVersions",
        "rfqPackets",
        "addRfqRecipients",
        "rfqPacket",
        "exportRfqPdf",
        "sendRfq",
      ],
    ],
    ["exportRfqPdf", ["techPackVersions", "rfqPackets", "rfqPacket", "exportRfqPdf", "sendRfq"]],
    ["sendRfq", ["techPackVersions", "rfqPackets", "rfqPacket", "sendRfq"]],
  ] as const)(
    "a send refused at %s resumes there on the next try, on the same packet",
    async (call, resumed) => {
      const core = fakeCore(frozen(3, "Issued for Proto"), { call, message: "refused once" });
      await expect(sendPackToVendor(request("sample"), core.ops)).rejects.toMatchObject({
        message: "refused once",
      });
      core.calls.length = 0;
      await sendPackToVendor(request("sample"), core.ops);
      expect(core.calls).toEqual(resumed);
      expect(core.packets).toHaveLength(1);
      expect(core.packets[0].recipients!.map((r) => [r.vendor_id, r.status])).toEqual([
        [5, "sent"],
      ]);
    },
  );

  it("does not approve again when a bulk send failed after its approval", async () => {
    const core = fakeCore(frozen(3, "Issued for Proto"), {
      call: "addRfqRecipients",
      message: "blacklisted",
    });
    await expect(sendPackToVendor(request("bulk", 1200), core.ops)).rejects.toMatchObject({
      code: "validation",
      message:
        "Version v9 of the pack is approved and locked for bulk production, but no order was sent to the vendor: blacklisted",
    });
    expect(await sendPackToVendor(request("bulk", 1200), core.ops)).toBe("Send recorded.");
    expect(core.calls.filter((call) => call === "approveTechPack")).toHaveLength(1);
    expect(core.packets.map((p) => [p.version_id, p.quantity_total])).toEqual([[9, 1200]]);
  });

  // A refusal after the send's own approval says the pack stays approved and
  // locked and what was not sent; one before it, or after no approval of this
  // send's, is passed on as it is.
  it.each([
    [
      "bulk",
      "PP Approved",
      "createRfqPacket",
      "Version v9 of the pack is approved and locked for bulk production, but no order was sent to Dhaka Knits: the frozen pack has no size set",
    ],
    [
      "sample",
      "Draft",
      "sendRfq",
      "Version v9 of the pack is approved and locked for its proto sample, but nothing was sent to Dhaka Knits: the frozen pack has no size set",
    ],
    ["bulk", "Approved for Bulk", "createRfqPacket", "the frozen pack has no size set"],
    ["bulk", "PP Approved", "approveTechPack", "the frozen pack has no size set"],
  ] as const)("a %s send from %s refused at %s", async (kind, lifecycle, call, said) => {
    const core = fakeCore(frozen(3, lifecycle), {
      call,
      message: "the frozen pack has no size set",
    });
    const sent = sendPackToVendor(
      { ...request(kind, kind === "bulk" ? 40 : null), vendorName: "Dhaka Knits" },
      core.ops,
    );
    await expect(sent).rejects.toMatchObject({ code: "validation", message: said });
  });

  it("composes anew once the earlier packet was sent, or for another total", async () => {
    const core = fakeCore(frozen(3, "Approved for Bulk"), {
      call: "sendRfq",
      message: "refused once",
    });
    await expect(sendPackToVendor(request("bulk", 500), core.ops)).rejects.toBeTruthy();
    await sendPackToVendor(request("bulk", 800), core.ops);
    await sendPackToVendor(request("bulk", 800), core.ops);
    expect(core.packets.map((p) => [p.quantity_total, p.status])).toEqual([
      [500, "ready"],
      [800, "sent"],
      [800, "sent"],
    ]);
  });
});

// The bulk order's pieces are read before any request: what the packet
// would refuse (below zero, a fraction, past the piece bound) stops the send
// before the pack is approved.
describe("the pieces of a bulk order", () => {
  it.each([
    ["500", 500],
    ["0", 0],
    ["", null],
    ["1000000000", 1000000000],
  ])("%j is sent as %j", (typed, pieces) => {
    expect(quantityOf(typed)).toBe(pieces);
  });
  it.each([
    ["-3", "Quantity in pcs cannot be negative: -3"],
    ["2.5", "Quantity in pcs is not a whole number: 2.5"],
    ["1000000001", "Quantity in pcs is too large to keep: 1000000001"],
  ])("%j stops the send", (typed, said) => {
    expect(() => quantityOf(typed)).toThrow(said);
  });
});

describe("the reads after a row's send", () => {
  // A bulk send that stops at its export: the pack is approved for bulk and
  // a draft packet is made; the row must read them, as after a success.
  it.each([
    ["stopped at its export", { call: "exportRfqPdf" as const, message: "disk full" }],
    ["went through", null],
  ])("a send that %s reads the rows and the open pack again", async (_how, refuse) => {
    const core = fakeCore(frozen(3, "Issued for Proto"), refuse);
    const read: string[] = [];
    const readAgain = async () => {
      read.push(`after ${core.calls.at(-1)}`);
    };
    const sent = sendThenReadAgain(
      () =>
        sendPackToVendor(
          { packId: 1, vendorId: 5, kind: "bulk", quantity: 10, actor: 2 },
          core.ops,
        ),
      readAgain,
    );
    if (refuse)
      await expect(sent).rejects.toMatchObject({
        message:
          "Version v9 of the pack is approved and locked for bulk production, but no order was sent to the vendor: disk full",
      });
    else expect(await sent).toBe("Approved, then sent. Send recorded.");
    expect(read).toEqual([`after ${refuse ? "exportRfqPdf" : "sendRfq"}`]);
    expect(core.calls).toContain("approveTechPack");
  });
});

describe("which packet a send picks up", () => {
  const packet = (id: number, extra: Partial<PacketView>): PacketView => ({
    id,
    packet_no: `P-${id}`,
    packet_type: "sample",
    status: "draft",
    quantity_total: 500,
    version_id: 3,
    recipients: [],
    ...extra,
  });

  it.each([
    ["an empty draft of the version and type", [packet(1, {})], 1],
    ["the newest of two", [packet(1, {}), packet(4, { status: "ready" }), packet(2, {})], 4],
    [
      "one already addressed to this vendor",
      [packet(1, { recipients: [recipient(8, 5, "draft")] })],
      1,
    ],
    [
      "a failed service dispatch to this vendor",
      [
        packet(1, {
          recipients: [recipient(8, 5, "failed", { dispatch: { outbox: { state: "failed" } } })],
        }),
      ],
      1,
    ],
    ["not another version", [packet(1, { version_id: 2 })], null],
    ["not another type", [packet(1, { packet_type: "sample_and_bulk" })], null],
    ["not another total", [packet(1, { quantity_total: 400 })], null],
    ["not a partly sent packet", [packet(1, { status: "partially sent" })], null],
    [
      "not one addressed to another vendor too",
      [packet(1, { recipients: [recipient(8, 5, "draft"), recipient(9, 6, "draft")] })],
      null,
    ],
    [
      "not a local recipient marked failed by hand",
      [packet(1, { recipients: [recipient(8, 5, "failed")] })],
      null,
    ],
  ])("%s", (_what, packets, id) => {
    expect(resumablePacket(packets, 3, "sample", 5, 500)?.id ?? null).toBe(id);
  });
});

describe("texts and tracked rows", () => {
  it("joins the dispatch parts, and names the approval first", () => {
    expect(sendSequenceText(false, { confirmed: 1, still_queued: 1, failed: 0 })).toBe(
      "1 dispatched live · 1 queued — will send when this PC is online",
    );
    expect(sendSequenceText(true, { confirmed: 0, still_queued: 0, failed: 2 })).toBe(
      "Approved, then sent. 2 failed — see the pack's Send section for details",
    );
    expect(sendSequenceText(false, null)).toBe("Send recorded.");
  });

  it("tracks every recipient past draft, by the panel's packet types", () => {
    const packs = [
      { id: 1, style_name: "Panjabi" },
      { id: 2, style_name: null },
    ];
    const packets = {
      1: [
        {
          id: 10,
          packet_type: "sample",
          version_label: "v2",
          quantity_total: 11,
          recipients: [
            {
              status: "sent",
              vendor_name_snapshot: "A",
              sent_at: "2027-01-05 10:00:00",
              fee_minor: 150050,
            },
            { status: "draft" },
          ],
        },
        {
          id: 11,
          packet_type: "bulk",
          version_label: "v3",
          quantity_total: 1200,
          recipients: [{ status: "accepted", vendor_name_snapshot: "F", sent_at: null }],
        },
      ],
      2: [
        {
          id: 12,
          packet_type: "sample_and_bulk",
          version_label: "v1",
          quantity_total: null,
          recipients: [{ status: "queued", vendor_name_snapshot: "B" }],
        },
      ],
    } as Record<number, TrackedPacket[]>;
    const houses = trackedRows(packs, (id) => packets[id] ?? [], ["sample", "sample_and_bulk"]);
    expect(
      houses.map((r) => [r.style, r.versionLabel, r.vendor, r.sentDate, r.fee, r.status]),
    ).toEqual([
      ["Panjabi", "v2", "A", "2027-01-05", "1,500.5", "sent"],
      ["Untitled style", "v1", "B", "", null, "queued"],
    ]);
    const factories = trackedRows(packs, (id) => packets[id] ?? [], ["bulk", "sample_and_bulk"]);
    expect(factories.map((r) => [r.style, r.quantity])).toEqual([
      ["Panjabi", "1,200"],
      ["Untitled style", "0"],
    ]);
  });
});

describe("the question before a send that approves, locks or orders", () => {
  it.each([
    [
      "bulk",
      true,
      1200,
      "v3",
      "This approves and locks version v3 of the pack for bulk production and sends a bulk order of 1200 pcs to Dhaka Knit.",
    ],
    [
      "bulk",
      false,
      500,
      "v2",
      "This sends a bulk order of 500 pcs to Dhaka Knit for version v2 of the pack.",
    ],
    [
      "bulk",
      true,
      null,
      "",
      "This approves and locks the working version of the pack for bulk production and sends a bulk order of one ratio set to Dhaka Knit.",
    ],
    [
      "sample",
      true,
      null,
      "v1",
      "This approves and locks version v1 of the pack for its proto sample and sends it to Dhaka Knit.",
    ],
    ["sample", false, null, "v1", null],
  ] as const)("%s, approving %s, %j pcs, %j", (kind, approving, quantity, label, question) => {
    expect(sendQuestion(kind, approving, "Dhaka Knit", quantity, label)).toBe(question);
  });

  it("a no stops the send before anything is written", async () => {
    const core = fakeCore(frozen(3, "Draft"));
    const asked: string[] = [];
    const said = await sendPackToVendor(
      {
        packId: 1,
        vendorId: 5,
        kind: "bulk",
        quantity: 500,
        actor: 2,
        vendorName: "Dhaka Knit",
        confirm: async (question) => {
          asked.push(question);
          return false;
        },
      },
      core.ops,
    );
    expect(said).toBe(SEND_CANCELLED);
    expect(asked).toHaveLength(1);
    expect(core.calls).toEqual(["techPackVersions"]);
  });

  it("a sample of a pack already issued for proto is not asked about", async () => {
    const core = fakeCore(frozen(3, "PP Approved"));
    let asked = 0;
    await sendPackToVendor(
      {
        packId: 1,
        vendorId: 5,
        kind: "sample",
        quantity: null,
        actor: 2,
        confirm: async () => {
          asked += 1;
          return true;
        },
      },
      core.ops,
    );
    expect(asked).toBe(0);
    expect(core.calls).toContain("sendRfq");
  });
});
