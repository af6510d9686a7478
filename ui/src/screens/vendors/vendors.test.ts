import { describe, expect, it } from "vitest";
import type { Vendor } from "../../api/replies";
import {
  lastSyncedAt,
  listFees,
  orderCells,
  qcBody,
  qcMessage,
  recordFees,
  recordLine,
  settleSelection,
  syncMessage,
} from "./vendorsModel";

const vendor = (fields: Partial<Vendor>): Vendor => ({
  id: 1,
  name: "Rupa Knit",
  kind: null,
  stage: "new",
  blacklisted: false,
  created_at: "2027-01-05 10:00:00",
  source: "local",
  service_id: null,
  city: null,
  country: null,
  capabilities: null,
  capacity: null,
  sample_cost: null,
  rate: null,
  pay_basis: null,
  synced_at: null,
  ...fields,
});

describe("vendor fees", () => {
  it.each([
    [{}, "—", "none published"],
    [{ sample_cost: 0 }, "Sample 0.00", "sample cost 0.00"],
    [{ sample_cost: 250050, rate: "3.20" }, "Sample 2,500.50", "sample cost 2,500.50"],
    [{ rate: "3.20" }, "3.20", "rate 3.20"],
    [{ rate: "3.20", pay_basis: "per piece" }, "3.20 · per piece", "rate 3.20 (per piece)"],
    [{ rate: "", pay_basis: "per piece" }, "—", "none published"],
  ])("%j lists %s and records %s", (fields, listed, recorded) => {
    expect(listFees(vendor(fields))).toBe(listed);
    expect(recordFees(vendor(fields))).toBe(recorded);
  });
});

describe("vendor record", () => {
  it.each([
    [{}, "Vendor · Local record on this PC · Stage: new"],
    [{ kind: "Factory", city: "Dhaka" }, "Factory · Local record on this PC · Stage: new · Dhaka"],
    [
      { kind: "Factory", source: "service", stage: "approved", city: "Gazipur", country: "BD" },
      "Factory · Mirrored from the service's approved directory · Stage: approved · Gazipur, BD",
    ],
    [{ country: "BD", city: "" }, "Vendor · Local record on this PC · Stage: new · BD"],
  ])("%j reads %s", (fields, line) => expect(recordLine(vendor(fields))).toBe(line));

  it("takes the latest sync of the directory's vendors only", () => {
    expect(lastSyncedAt([])).toBeNull();
    expect(
      lastSyncedAt([
        vendor({ source: "service", synced_at: "2027-01-02T03:04:05Z" }),
        vendor({ source: "local", synced_at: "2027-09-09T00:00:00Z" }),
        vendor({ source: "service", synced_at: "2027-01-10T00:00:00Z" }),
        vendor({ source: "service", synced_at: null }),
      ]),
    ).toBe("2027-01-10T00:00:00Z");
  });

  it("keeps a listed selection, else takes the first, else none", () => {
    const list = [vendor({ id: 4 }), vendor({ id: 7 })];
    expect(settleSelection(list, 7)).toBe(7);
    expect(settleSelection(list, 9)).toBe(4);
    expect(settleSelection(list, null)).toBe(4);
    expect(settleSelection([], 7)).toBeNull();
  });
});

describe("vendor messages", () => {
  it.each([
    [
      { synced: 3, unlisted: 1 },
      "Directory synced ✓ — 3 approved vendor(s) merged, 1 unlisted (approval withdrawn)",
    ],
    [{ synced: 3, unlisted: 0 }, "Directory synced ✓ — 3 approved vendor(s) merged"],
    [{}, "Directory synced ✓ — 0 approved vendor(s) merged"],
  ])("sync %j reads %s", (reply, message) => expect(syncMessage(reply)).toBe(message));

  it("names the blacklist only on the call that made it", () => {
    const vendorAfter = vendor({ blacklisted: true });
    expect(
      qcMessage(
        "fail",
        { event_id: 2, fail_count: 2, blacklisted_now: true, vendor: vendorAfter },
        "Rupa Knit",
      ),
    ).toBe(
      "QC fail recorded — that is fail #2. Rupa Knit is now BLACKLISTED (the core flags a vendor at two QC fails).",
    );
    expect(
      qcMessage(
        "pass",
        { event_id: 3, fail_count: 2, blacklisted_now: false, vendor: vendorAfter },
        "Rupa Knit",
      ),
    ).toBe("QC pass recorded ✓ — 2 fail(s) on record for Rupa Knit.");
  });

  it("sends the texts only when they are not empty", () => {
    expect(qcBody({ result: "pass", aql_level: "", note: "" })).toEqual({ result: "pass" });
    expect(qcBody({ result: "fail", aql_level: "2.5", note: " " })).toEqual({
      result: "fail",
      aql_level: "2.5",
      note: " ",
    });
  });
});

describe("vendor production orders", () => {
  it("reads an RFQ order with its agreed price and a direct order without one", () => {
    expect(
      orderCells({
        id: 1,
        order_no: "PO-0001",
        style_code: "PJ-01",
        style_name: "Panjabi",
        direct: false,
        order_kind: "bulk",
        status: "in_production",
        quantity_total: 600,
        produced_total: 150,
        percent_complete: 25,
        unit_cost_minor: 125000,
        unit_cost_source: "accepted_quote",
        currency: "BDT",
      }),
    ).toEqual([
      "PO-0001",
      "PJ-01 — Panjabi",
      "RFQ order",
      "bulk",
      "in_production",
      "600",
      "150 (25%)",
      "1,250.00 BDT (accepted_quote)",
    ]);
    expect(
      orderCells({
        id: 2,
        order_no: "PO-0002",
        direct: true,
        order_kind: "sample",
        status: "placed",
      }).slice(2),
    ).toEqual(["Direct — no RFQ", "sample", "placed", "0", "0 (0%)", "—"]);
  });
});
