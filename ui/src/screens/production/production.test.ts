import { describe, expect, it } from "vitest";
import type { ProductionOrder } from "../../api/production";
import {
  completionSentence,
  directOrderBody,
  editsLeft,
  emptyDirectForm,
  emptyQcForm,
  listedUnder,
  mayRecordQc,
  milestoneEdited,
  milestoneEditBody,
  nextStates,
  movedMessage,
  packFactsLine,
  pinMovedMessage,
  qcBody,
  qcEdited,
  qcMessage,
  quantitiesEdited,
  quantityEditsBody,
  settleOrder,
  statusLabel,
  type MilestoneEdits,
} from "./productionModel";

const order = (fields: Partial<ProductionOrder>) => ({ ...fields }) as ProductionOrder;

describe("the moves offered", () => {
  it.each([
    ["placed", ["in_production", "cancelled"]],
    ["in_production", ["qc_pending", "cancelled"]],
    // Ready and rework come only from QC, never as a button.
    ["qc_pending", ["cancelled"]],
    ["qc_failed", ["in_production", "cancelled"]],
    ["ready", ["shipped", "cancelled"]],
    ["shipped", ["completed", "cancelled"]],
    ["completed", []],
    ["cancelled", []],
    ["on_hold", []],
  ])("from %s", (status, moves) => {
    expect(nextStates(status)).toEqual(moves);
  });
  it("labels known statuses and shows others raw", () => {
    expect([statusLabel("qc_failed"), statusLabel("on_hold")]).toEqual([
      "QC failed — rework",
      "on_hold",
    ]);
  });
});

describe("the direct order's body", () => {
  const form = { ...emptyDirectForm, vendor_id: "3", version_id: "9" };
  it.each([
    ["a blank cost sends neither cost nor currency", {}, {}],
    ["19.99 taka", { unit_cost: "19.99" }, { unit_cost_minor: 1999, currency: "BDT" }],
    ["halves round up", { unit_cost: "12.345" }, { unit_cost_minor: 1235, currency: "BDT" }],
    [
      "pieces and dates when set",
      { quantity_total: "120", due_date: "2027-03-01", showroom_date: "2027-02-20" },
      { quantity_total: 120, due_date: "2027-03-01", showroom_date: "2027-02-20" },
    ],
  ])("%s", (_name, typed, sent) => {
    expect(directOrderBody({ ...form, ...typed })).toEqual({
      vendor_id: 3,
      version_id: 9,
      order_kind: "bulk",
      ...sent,
    });
  });
  // Never sent as no price: the order would be placed without one.
  it.each(["1e3", "2.5e2", "12,5", "৳1800"])("a cost of %j stops the order", (unit_cost) =>
    expect(() => directOrderBody({ ...form, unit_cost })).toThrow(
      `Agreed cost /pc is not a number: ${unit_cost}`,
    ),
  );
});

describe("quantity and milestone edits", () => {
  it("sends each edited row with the fields edited and not blank", () => {
    expect(
      quantityEditsBody({
        4: { quantity: "12" },
        5: { produced_qty: "3", quantity: "" },
        // its only edit was cleared: it still goes, with its id alone
        6: { produced_qty: " " },
      }),
    ).toEqual([{ id: 4, quantity: 12 }, { id: 5, produced_qty: 3 }, { id: 6 }]);
  });
  it.each([
    ["a cleared date goes as null", { planned_date: "" }, { planned_date: null }],
    ["a state alone", { state: "done" }, { state: "done" }],
    [
      "both dates",
      { planned_date: "2027-01-02", actual_date: "2027-01-05" },
      { planned_date: "2027-01-02", actual_date: "2027-01-05" },
    ],
  ])("%s", (_name, edit, sent) => {
    expect(milestoneEditBody("sewing", { sewing: edit })).toEqual({
      milestone_key: "sewing",
      ...sent,
    });
  });
});

describe("the edits left once a save is stored", () => {
  const typed = {
    4: { quantity: "12", produced_qty: "3" },
    5: { quantity: "7" },
  };
  it.each([
    ["every field sent goes", typed, typed, {}],
    ["a row not sent stays", typed, { 5: { quantity: "7" } }, { 4: typed[4] }],
    [
      "a field sent goes, its row's other field stays",
      typed,
      { 4: { quantity: "12" } },
      { 4: { produced_qty: "3" }, 5: { quantity: "7" } },
    ],
    [
      "a field typed again while the save ran stays",
      { 4: { quantity: "13", produced_qty: "3" } },
      { 4: { quantity: "12", produced_qty: "3" } },
      { 4: { quantity: "13" } },
    ],
  ])("%s", (_name, now, sent, left) => {
    expect(editsLeft<Record<number, Record<string, string>>>(now, sent)).toEqual(left);
  });
  it("keeps another milestone's edits", () => {
    const now: MilestoneEdits = {
      placed: { state: "done" },
      sewing: { actual_date: "2027-01-05" },
    };
    expect(editsLeft(now, { placed: { state: "done" } })).toEqual({
      sewing: { actual_date: "2027-01-05" },
    });
  });
});

describe("QC", () => {
  it("sends the texts only when typed", () => {
    expect(qcBody({ ...emptyQcForm, aql_level: " ", note: "loose threads" })).toEqual({
      stage: "final",
      result: "pass",
      note: "loose threads",
    });
  });
  // A reply as the core answers a QC record: the order as it now stands and
  // the outcome, with the vendor's fail when a final fail was written.
  const reply = (order_status: string, vendor_qc: [number, boolean] | null = null) =>
    ({
      vendor_name: "Rupa Knit",
      status: order_status,
      qc_outcome: {
        check_id: 1,
        order_status,
        vendor_qc: vendor_qc && {
          event_id: 2,
          fail_count: vendor_qc[0],
          blacklisted_now: vendor_qc[1],
        },
      },
    }) as never;
  const failed = { ...emptyQcForm, result: "fail" as const };
  const inline = { ...emptyQcForm, stage: "inline" as const };
  it.each([
    // The order was at QC pending: the check moved it.
    [
      reply("qc_failed", [2, true]),
      failed,
      "Final QC fail recorded — that is fail #2 for Rupa Knit. They are now BLACKLISTED, and the order is back in rework.",
    ],
    [
      reply("qc_failed", [1, false]),
      failed,
      "Final QC fail recorded — fail #1 for Rupa Knit; the order loops back for rework.",
    ],
    [reply("ready"), emptyQcForm, "Final QC passed ✓ — the order is Ready."],
    // The order was elsewhere: the core recorded the check and left it there.
    [
      reply("in_production", [1, false]),
      failed,
      "Final QC fail recorded — fail #1 for Rupa Knit; the order stays In production.",
    ],
    [
      reply("placed", [2, true]),
      failed,
      "Final QC fail recorded — that is fail #2 for Rupa Knit. They are now BLACKLISTED, and the order stays Placed.",
    ],
    [
      reply("placed"),
      emptyQcForm,
      "Final QC pass recorded ✓ — the order stays Placed; only an order at QC pending moves to Ready.",
    ],
    [
      reply("qc_failed"),
      emptyQcForm,
      "Final QC pass recorded ✓ — the order stays QC failed — rework; only an order at QC pending moves to Ready.",
    ],
    [reply("in_production"), inline, "QC check recorded ✓"],
    [reply("qc_pending"), { ...inline, result: "fail" as const }, "QC check recorded ✓"],
  ])("%#: the sentence after the record says what the core answered", (answer, form, text) => {
    expect(qcMessage(answer, form)).toBe(text);
  });
  it("a move and a pin move name what the core answered", () => {
    expect(movedMessage(order({ status: "in_production" }))).toBe("Order moved to In production ✓");
    expect(
      pinMovedMessage(order({ version: { id: 4, version_no: 2, version_label: "v2.0" } })),
    ).toBe("Order moved to pack version v2.0 ✓ — the move is audit-logged.");
  });
});

describe("the record's sentences", () => {
  const receipt = (received_total: number, ordered_total: number) => ({
    id: 1,
    production_order_id: 1,
    order_no: "PO-1",
    received_total,
    ordered_total,
    shortfall: ordered_total - received_total,
    actor_user_id: null,
    created_at: "",
    lines: [],
  });
  it.each([
    [receipt(12, 12), "Completed — 12 of 12 pieces received into stock."],
    [
      receipt(10, 12),
      "Completed — 10 of 12 pieces received into stock; 2 were not produced — the shortfall is on the receipt, not absorbed.",
    ],
  ])("completion %#", (stock_receipt, text) => {
    expect(completionSentence(order({ stock_receipt }))).toBe(text);
  });
  it("has no completion sentence before the receipt", () => {
    expect(completionSentence(order({}))).toBeNull();
  });
  it("shows absent pack facts as dashes", () => {
    expect(
      packFactsLine(
        order({
          pack_facts: {
            colourways: [],
            pom_count: 12,
            main_fabric: null,
            expected_qc_checkpoints: [],
          },
        }),
      ),
    ).toBe("Pack facts, read from the pinned version: colourways — · 12 POM rows · main fabric —");
    expect(
      packFactsLine(
        order({
          pack_facts: {
            colourways: ["Sand", "Ink"],
            pom_count: 0,
            main_fabric: "Cotton",
            expected_qc_checkpoints: [],
          },
        }),
      ),
    ).toBe(
      "Pack facts, read from the pinned version: colourways Sand, Ink · 0 POM rows · main fabric Cotton",
    );
  });
});

describe("the selection after a list read", () => {
  const rows = [{ id: 4 }, { id: 7 }] as never[];
  it.each([
    [7, rows, 7],
    [9, rows, 4],
    [7, [], null],
    [null, rows, 4],
  ])("%s in the list gives %s", (selected, list, settled) => {
    expect(settleOrder(list, selected as number | null)).toBe(settled);
  });
  // A card holding typed work stays open though a change took it out of the list.
  it.each([
    [9, rows, 9],
    [7, [], 7],
    [null, rows, 4],
  ])("%s holding edits gives %s", (selected, list, settled) => {
    expect(settleOrder(list, selected as number | null, true)).toBe(settled);
  });
});

describe("which parts of the record hold edits not saved", () => {
  const rows = [
    { id: 4, quantity: 12, produced_qty: 0 },
    { id: 5, quantity: 6, produced_qty: 2 },
  ] as never[];
  it.each([
    ["no edit", {}, false, false],
    ["an ordered quantity typed", { 5: { quantity: "7" } }, true, false],
    ["a produced quantity cleared", { 4: { produced_qty: "" } }, false, true],
    [
      "typed back to the stored values",
      { 4: { quantity: "12" }, 5: { produced_qty: "2" } },
      false,
      false,
    ],
  ])("quantities: %s", (_, edits, ordered, produced) => {
    expect(quantitiesEdited(rows, edits, "quantity")).toBe(ordered);
    expect(quantitiesEdited(rows, edits, "produced_qty")).toBe(produced);
  });

  const milestone = {
    id: 1,
    milestone_key: "cutting",
    label: "Cutting",
    planned_date: "2027-01-10",
    actual_date: null,
    state: "pending",
  };
  it.each([
    ["no edit", {}, false],
    ["another milestone's edit", { sewing: { state: "done" } }, false],
    ["a state changed", { cutting: { state: "late" } }, true],
    ["a planned date cleared", { cutting: { planned_date: "" } }, true],
    ["an empty actual date left empty", { cutting: { actual_date: "" } }, false],
    ["a date typed back", { cutting: { planned_date: "2027-01-10", state: "pending" } }, false],
  ] as [string, MilestoneEdits, boolean][])("milestone: %s", (_, edits, edited) => {
    expect(milestoneEdited(milestone, edits)).toBe(edited);
  });

  it.each([
    ["the fresh form", emptyQcForm, false],
    ["a note", { ...emptyQcForm, note: "loose threads" }, true],
    ["an AQL level", { ...emptyQcForm, aql_level: "2.5" }, true],
    ["the result chosen", { ...emptyQcForm, result: "fail" as const }, true],
  ])("quality check: %s", (_, form, edited) => {
    expect(qcEdited(form)).toBe(edited);
  });

  it.each([
    ["", "placed", true],
    ["placed", "placed", true],
    ["cancelled", "placed", false],
  ])("the filter %j lists an order %s: %s", (filter, status, listed) => {
    expect(listedUnder(filter, status)).toBe(listed);
  });
});

describe("who is offered the QC form", () => {
  const user = (role: string, disabled = false) => ({ id: 1, username: "u", role, disabled });
  it.each([
    [user("CEO"), true],
    [user("Merchandiser"), true],
    [user("Designer"), true],
    [user("Warehouse Manager"), true],
    [user("Marketer"), true],
    [{ id: 2, username: "v", role: "Pattern Master" }, true],
    [user("Merchandiser", true), false],
    [user("CEO", true), false],
    [null, false],
  ])("%j: %s", (acting, offered) => {
    expect(mayRecordQc(acting)).toBe(offered);
  });
});
