import { describe, expect, it } from "vitest";
import { UNREAD_NUMBER } from "../../api/money";
import {
  blankCompose,
  blankQuote,
  compareQuotes,
  composeBody,
  composeCurrency,
  dispatchActions,
  dispatchLine,
  eligibleRecipients,
  isEditablePacket,
  isServiceRecipient,
  mismatchText,
  outboxIdFor,
  quantitiesBody,
  quoteBody,
  quoteLine,
  sendMessage,
  syncMessage,
  termsBody,
  type PacketView,
  type Recipient,
} from "./rfqModel";

const recipient = (id: number, status: string, extra: Partial<Recipient> = {}): Recipient => ({
  id,
  vendor_id: id,
  vendor_name_snapshot: `Vendor ${id}`,
  status,
  ...extra,
});

describe("request bodies", () => {
  it("composes with only what was entered, a typed 0 total included", () => {
    expect(composeBody({ ...blankCompose, version: "7" })).toEqual({
      body: { version_id: 7, packet_type: "sample" },
    });
    const full = composeBody({
      version: "7",
      type: "bulk",
      total: "0",
      sheet: "3",
      currency: "BDT",
      terms: "FOB",
      notes: "",
      due: "2027-02-01",
    });
    expect(full).toEqual({
      body: {
        version_id: 7,
        packet_type: "bulk",
        quantity_total: 0,
        cost_sheet_id: 3,
        currency: "BDT",
        terms: "FOB",
        response_due_date: "2027-02-01",
      },
    });
  });

  // The currency field shows a value only when it is the one sent.
  it.each([
    ["nothing typed, no sheet: the workspace's", null, "", "BDT"],
    ["nothing typed, a USD sheet chosen: the sheet's, as the core takes it", null, "4", "USD"],
    ["nothing typed, a sheet without a currency: the workspace's", null, "5", "BDT"],
    ["typed: what was typed", "EUR", "4", "EUR"],
    ["emptied by hand: nothing", "", "", ""],
  ])("the packet's currency, %s", (_what, typed, sheet, shown) => {
    const sheets = [
      { id: 4, currency: "USD" },
      { id: 5, currency: " " },
    ];
    const form = { ...blankCompose, version: "7", currency: typed, sheet };
    const currency = composeCurrency(form, sheets);
    expect(currency).toBe(shown);
    const built = composeBody({ ...form, currency });
    expect("body" in built && built.body.currency).toBe(shown === "" ? undefined : shown);
  });

  it("sends an emptied grid cell, or a missing ratio, as 0", () => {
    expect(
      quantitiesBody([
        { colourway_id: 4, size_label: "S", ratio: "2", quantity: "" },
        { colourway_id: 4, size_label: "M", ratio: "", quantity: "30" },
      ]),
    ).toEqual({
      body: {
        quantities: [
          { colourway_id: 4, size_label: "S", ratio: 2, quantity: 0 },
          { colourway_id: 4, size_label: "M", ratio: 0, quantity: 30 },
        ],
      },
    });
  });

  it("refuses a count below zero in the field's words, sending nothing", () => {
    const row = { colourway_id: 4, size_label: "S", ratio: "2", quantity: "10" };
    expect(quantitiesBody([{ ...row, ratio: "-3" }])).toEqual({
      problem: "Ratio of S cannot be negative: -3",
    });
    expect(quantitiesBody([{ ...row, quantity: "-3" }])).toEqual({
      problem: "Quantity of S cannot be negative: -3",
    });
    expect(quantitiesBody([{ ...row, ratio: UNREAD_NUMBER }])).toEqual({
      problem: "Ratio of S is not a number",
    });
    expect(composeBody({ ...blankCompose, version: "7", total: "-3" })).toEqual({
      problem: "Total quantity cannot be negative: -3",
    });
    expect(quoteBody({ ...blankQuote, lead_days: "-3" })).toEqual({
      problem: "Lead days cannot be negative: -3",
    });
  });

  it("sends terms as typed and an empty due date as null", () => {
    expect(termsBody("", "Rush", "")).toEqual({
      terms: "",
      notes: "Rush",
      response_due_date: null,
    });
  });

  it.each([
    [{ note: "call first" }, { note: "call first" }],
    [
      { unit_cost: "450.5", lead_days: "21", moq: "300" },
      { unit_cost_minor: 45050, lead_days: 21, moq: 300 },
    ],
    [{}, {}],
  ])("a quote sends only its entered fields (%j)", (typed, body) => {
    expect(quoteBody({ ...blankQuote, ...typed })).toEqual({ body });
  });
});

describe("recipients and packets", () => {
  const view = (status: string, recipients: Recipient[] = []): PacketView => ({
    id: 1,
    packet_no: "EP-01-RFQ-1",
    packet_type: "sample",
    status,
    quantity_total: 8,
    recipients,
  });

  it("counts draft, queued and exported recipients for a send", () => {
    const packet = view("ready", [
      recipient(1, "draft"),
      recipient(2, "failed"),
      recipient(3, "queued"),
      recipient(4, "sent"),
    ]);
    expect(eligibleRecipients(packet).map((r) => r.id)).toEqual([1, 3]);
  });

  it("edits a packet only before it is sent, closed or cancelled, and only with the right", () => {
    expect(isEditablePacket(view("partially sent"), true)).toBe(true);
    expect(
      ["sent", "closed", "cancelled"].map((status) => isEditablePacket(view(status), true)),
    ).toEqual([false, false, false]);
    expect(isEditablePacket(view("draft"), false)).toBe(false);
    expect(isEditablePacket(null, true)).toBe(false);
  });

  it("labels a recipient a service vendor by its job or its vendor's source", () => {
    const vendors = [
      { id: 1, name: "A", source: "service" },
      { id: 2, name: "B", source: "local" },
    ];
    expect(isServiceRecipient(recipient(1, "draft"), vendors)).toBe(true);
    expect(isServiceRecipient(recipient(2, "draft"), vendors)).toBe(false);
    expect(isServiceRecipient(recipient(2, "sent", { external_job_id: "J-9" }), vendors)).toBe(
      true,
    );
  });

  it.each([
    [{ outbox: { state: "queued" } }, "Queued — will send when this PC is online."],
    [
      {
        outbox: { state: "confirmed", service_job_id: "J-9" },
        sync: { last_synced_at: "2027-01-02 10:00" },
      },
      "Dispatched live · service job J-9 · Vendor status as of 2027-01-02 10:00",
    ],
    [{ state: "failed", last_error: "offline" }, "Dispatch failed — offline"],
    [{ outbox: { state: "failed" } }, "Dispatch failed — see the send record below"],
    [{ outbox: null, sync: null }, null],
  ])("a dispatch %j reads %j", (dispatch, line) => {
    expect(dispatchLine(dispatch)).toBe(line);
  });

  it("says what a send did, part by part", () => {
    expect(sendMessage({ confirmed: 1, still_queued: 1, failed: 0 })).toBe(
      "Send: 1 dispatched live · 1 queued — will send when this PC is online",
    );
    expect(sendMessage({ confirmed: 0, still_queued: 0, failed: 0 })).toBe("Send recorded.");
  });
});

describe("dispatches, syncs and quotes", () => {
  it("offers retry for a failed dispatch and abandon for a failed or queued one", () => {
    expect(
      ["queued", "sending", "confirmed", "failed", "abandoned"].map((state) =>
        dispatchActions({ outbox: { state } }),
      ),
    ).toEqual([
      { retry: false, abandon: true },
      { retry: false, abandon: false },
      { retry: false, abandon: false },
      { retry: true, abandon: true },
      { retry: false, abandon: false },
    ]);
    expect(dispatchActions(null)).toEqual({ retry: false, abandon: false });
  });

  it("finds the recipient's newest outbox row", () => {
    const rows = [
      { id: 9, recipient_id: 4 },
      { id: 7, recipient_id: 3 },
      { id: 5, recipient_id: 3 },
    ];
    expect(outboxIdFor(recipient(3, "failed"), rows)).toBe(7);
    expect(outboxIdFor(recipient(8, "failed"), rows)).toBeNull();
    expect(outboxIdFor(recipient(3, "failed", { dispatch: { outbox_id: 2 } }), rows)).toBe(2);
  });

  it("says what a sync did, part by part", () => {
    expect(
      syncMessage({
        confirmed: 1,
        status_synced: 2,
        quotes_synced: 1,
        still_queued: 0,
        note: null,
      }),
    ).toBe("Sync: 1 confirmed · 2 status update(s) · 1 quote(s)");
    expect(
      syncMessage({ confirmed: 0, still_queued: 1, note: "The licence service is offline" }),
    ).toBe("Sync: 1 still queued · The licence service is offline");
    expect(syncMessage({ confirmed: 0 })).toBe("Sync: up to date.");
  });

  it("writes a quote in its own currency and flags one that is not the packet's", () => {
    const quote = {
      id: 1,
      unit_cost_minor: 45050,
      currency: "USD",
      currency_mismatch: true,
      total_cost_minor: 900000,
      lead_days: 21,
      moq: 300,
      note: "FOB",
    };
    expect(quoteLine(quote, "BDT")).toBe(
      "Quote: 450.50 USD/pc · total 9,000.00 BDT · lead 21 days · MOQ 300 · FOB",
    );
    expect(mismatchText(quote, "BDT")).toBe(
      "⚠ Quoted in USD, not the packet's BDT — not compared.",
    );
    expect(mismatchText({ ...quote, currency: "BDT", currency_mismatch: false }, "BDT")).toBeNull();
  });

  it("compares each recipient's latest quote, cheapest first, leaving other currencies out", () => {
    const packet: PacketView = {
      id: 1,
      packet_no: "EP-01-RFQ-1",
      packet_type: "sample",
      status: "sent",
      quantity_total: 8,
      currency: "BDT",
      recipients: [
        recipient(1, "sent", {
          quotes: [
            { id: 1, unit_cost_minor: 30000 },
            { id: 4, unit_cost_minor: 52000 },
          ],
        }),
        recipient(2, "sent", {
          quotes: [{ id: 2, unit_cost_minor: 100, currency: "USD", currency_mismatch: true }],
        }),
        recipient(3, "sent", { quotes: [{ id: 3, unit_cost_minor: 41000 }] }),
        recipient(4, "sent"),
        recipient(5, "sent", { quotes: [{ id: 5, unit_cost_minor: null, note: "call us" }] }),
      ],
    };
    expect(compareQuotes(packet).map((row) => [row.recipientId, row.quote.id, row.lowest])).toEqual(
      [
        [3, 3, true],
        [1, 4, false],
        [2, 2, false],
        [5, 5, false],
      ],
    );
    // One priced quote alone is not "lowest" of anything.
    expect(
      compareQuotes({ ...packet, recipients: packet.recipients!.slice(0, 2) }).some(
        (row) => row.lowest,
      ),
    ).toBe(false);
  });
});
