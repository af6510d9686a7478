import { describe, expect, it } from "vitest";
import type { CostSheet } from "../../api/replies";
import { approvedSheetMessage, defaultVersionId, settleSheet, versionOption } from "./costingModel";
import { manualLine, saveBody, sheetCopy } from "../../api/costSheetBodies";

const sheet: CostSheet = {
  id: 4,
  sheet_no: 2,
  status: "draft",
  currency: "BDT",
  version_id: 9,
  updated_at: "2027-01-02 10:00:00",
  approved_at: null,
  stale: false,
  stale_reason: null,
  quantity_basis: 500,
  overhead_per_pc_minor: 4000,
  overhead_base_per_pc_minor: null,
  overhead_base_volume: null,
  user_volume: null,
  price_factor_bps: 0,
  sell_through_bps: null,
  direct_cost_minor: 33000,
  total_cost_per_pc_minor: 37000,
  suggested_price_minor: null,
  margin_bps: null,
  target_price_minor: 90000,
  lines: [
    {
      line_type: "fabric",
      description: "Main fabric",
      bom_line_id: 31,
      bom_line_code: "FAB-01",
      consumption: 1.5,
      unit: "m",
      wastage_pct: 10,
      unit_cost_minor: 20000,
      amount_minor: 33000,
      supplier_name: null,
      sort_order: 0,
    },
  ],
};

describe("the save body", () => {
  it("sends what was loaded back unchanged, a zero factor as null", () => {
    const built = saveBody(sheetCopy(sheet));
    expect(built).toEqual({
      body: {
        currency: "BDT",
        quantity_basis: 500,
        overhead_base_volume: null,
        user_volume: null,
        overhead_per_pc_minor: 4000,
        overhead_base_per_pc_minor: null,
        price_factor_bps: null,
        sell_through_bps: null,
        lines: [
          {
            line_type: "fabric",
            description: "Main fabric",
            bom_line_id: 31,
            bom_line_code: "FAB-01",
            consumption: 1.5,
            unit: "m",
            wastage_pct: 10,
            unit_cost_minor: 20000,
            amount_minor: 33000,
            supplier_name: null,
            sort_order: 0,
          },
        ],
      },
    });
  });

  it("reads typed inputs in major units, a blank direct overhead as 0, and leaves an emptied currency out", () => {
    const copy = {
      ...sheetCopy(sheet),
      currency: "",
      overhead_per_pc: "",
      overhead_base: "12.345",
      user_volume: "1,200",
      price_factor: "1.5",
      sell_through: "72.5",
      lines: [{ ...manualLine(0), description: "Sewing", amount: "35" }],
    };
    const built = saveBody(copy);
    if (!("body" in built)) throw new Error(built.problem);
    expect(built.body).not.toHaveProperty("currency");
    expect(built.body).toMatchObject({
      overhead_per_pc_minor: 0,
      overhead_base_per_pc_minor: 1235,
      user_volume: 1200,
      price_factor_bps: 15000,
      sell_through_bps: 7250,
    });
    expect(built.body.lines).toEqual([
      {
        line_type: "CM",
        description: "Sewing",
        bom_line_id: null,
        bom_line_code: null,
        consumption: null,
        unit: null,
        wastage_pct: 0,
        unit_cost_minor: null,
        amount_minor: 3500,
        supplier_name: null,
        sort_order: 0,
      },
    ]);
  });

  it.each([
    [{ overhead_per_pc: "12,5" }, "Overhead / pc (direct) is not a number: 12,5"],
    [{ price_factor: "x1.5" }, "Price factor (×) is not a number: x1.5"],
    [
      { overhead_per_pc: "200000000000000000" },
      "Overhead / pc (direct) is too large to keep: 200000000000000000",
    ],
    [
      { lines: [{ ...manualLine(0), amount: "-10000000000000.01" }] },
      "Amount / pc on line 1 is too large to keep: -10000000000000.01",
    ],
    // Whole-number inputs: a fraction is never cut to another number, and a
    // number beyond what the core keeps never goes as a float past 64 bits.
    [{ user_volume: "1,200.9" }, "Your annual volume is not a whole number: 1,200.9"],
    [
      { quantity_basis: "100000000000000000000" },
      "Planned quantity (pcs) is too large to keep: 100000000000000000000",
    ],
    [
      { overhead_base_volume: "-1000000000000001" },
      "Base annual volume is too large to keep: -1000000000000001",
    ],
    // A planned quantity or a volume is a count: below zero it is refused
    // (a base volume of -3000 would turn the overhead per piece negative).
    [{ overhead_base_volume: "-3000" }, "Base annual volume cannot be negative: -3000"],
    [{ user_volume: "-1" }, "Your annual volume cannot be negative: -1"],
    [{ quantity_basis: "-500" }, "Planned quantity (pcs) cannot be negative: -500"],
    [
      { lines: [{ ...manualLine(0), unit_cost: "abc" }] },
      "Unit cost on line 1 is not a number: abc",
    ],
    [
      { lines: [manualLine(0), { ...manualLine(1), wastage_pct: "five" }] },
      "Wastage % on line 2 is not a number: five",
    ],
  ])(
    "refuses text that is no number it keeps instead of clearing the value (%j)",
    (change, problem) => {
      expect(saveBody({ ...sheetCopy(sheet), ...change })).toEqual({ problem });
    },
  );
});

describe("panel choices", () => {
  const versions = [
    { id: 1, version_no: 1, version_label: "v1", is_frozen: true },
    { id: 2, version_no: 2, version_label: null, is_frozen: true },
    { id: 3, version_no: 3, version_label: "v3", is_frozen: false },
  ];

  it("starts from the last frozen version, else the last, else none", () => {
    expect(defaultVersionId(versions)).toBe("2");
    expect(defaultVersionId([versions[2]])).toBe("3");
    expect(defaultVersionId([])).toBe("");
    expect(versions.map(versionOption)).toEqual([
      "v1 — frozen",
      "v2 — frozen",
      "v3 — working draft",
    ]);
  });

  it("keeps the chosen sheet while listed, else the last one", () => {
    const sheets = [
      { ...sheet, id: 1 },
      { ...sheet, id: 2 },
    ];
    expect(settleSheet(sheets, 1)).toBe(1);
    expect(settleSheet(sheets, 7)).toBe(2);
    expect(settleSheet([], 7)).toBeNull();
  });

  it("says a target price the core left uncopied instead of claiming it", () => {
    expect(approvedSheetMessage(sheet, true)).toBe(
      "Sheet approved ✓ — the Style target price now holds the suggested price.",
    );
    expect(approvedSheetMessage(sheet, false)).toBe(
      "Sheet approved ✓ — the Style target price was left unchanged.",
    );
    const note =
      "the style's target price is kept in BDT and this sheet is in USD — the suggested price was not written to the style";
    expect(approvedSheetMessage({ ...sheet, target_price_note: note }, true)).toBe(
      "Sheet approved ✓ — the style's target price is kept in BDT and this sheet is in USD — the suggested price was not written to the style.",
    );
  });
});
