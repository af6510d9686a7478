import { describe, expect, it } from "vitest";
import type { PackView, Pom } from "../../api/replies";
import { bomSaveBody } from "./BomSection";
import { dualBase } from "./MeasurementsSection";
import { pomSaveBody } from "./pomFields";
import {
  CARE_LIBRARY,
  chestSaveBody,
  chestSummary,
  chestUnit,
  fabricSaveBody,
  freePomCode,
  isChest,
  measuredIn,
  nextCalloutCode,
  ownUnitMark,
  numberOrNull,
  packSummary,
  percentText,
  pomCell,
  pomUnitDiffers,
  productionRatio,
  readPosition,
  viewDrawable,
  washCareDetails,
} from "./labModel";
import { vendorOption } from "../../shell/packLabels";
import { settleActor } from "../../shell/actorChoice";
import { whileOpen, type OpenPack } from "./useOpenPack";

const pack = (fields: Partial<PackView>): PackView => ({
  id: 1,
  size_set: ["S", "M", "L"],
  ...fields,
});

describe("callout numbers and positions", () => {
  it.each([
    [["1", "2", "A3"], "4"],
    [["5", "6B"], "6"],
    [[], "1"],
    [["2 ", "3"], "4"],
    [["x", "1"], "2"],
  ])("codes %j give %s", (codes, next) => {
    expect(nextCalloutCode(codes)).toBe(next);
  });

  it.each([
    [25, 0.25],
    [0.25, 0.25],
    [140, 1],
    [-0.5, 0],
    ["", null],
    [null, null],
  ])("stored %j reads as %j", (stored, fraction) => {
    expect(readPosition(stored)).toBe(fraction);
  });

  it("shows a position as a percentage with at most two decimals", () => {
    expect(percentText(0.254)).toBe("25.4");
    expect(percentText(0.12345)).toBe("12.35");
    expect(percentText(null)).toBe("");
  });

  it("draws a view only with usable points", () => {
    expect(
      viewDrawable({
        outline: [
          [0.1, 0.1],
          [0.2, 0.2],
        ],
      }),
    ).toBe(true);
    expect(viewDrawable({ outline: [[[0.1, 0.1]]] })).toBe(true);
    expect(viewDrawable({ outline: [[Number.NaN, 0]], circles: [[0.5, 0.5, 0]] })).toBe(false);
    expect(viewDrawable({ details: [{ pts: [[0.1, 0.2]], dash: true }] })).toBe(true);
    expect(viewDrawable(undefined)).toBe(false);
  });
});

describe("the chest quick edit", () => {
  const chest = { code: "A", name: "Chest", values: { S: 38, M: 40 }, display_values: { M: "40" } };
  it("saves numbers and fractions as typed, the fraction's text as its display form", () => {
    const body = chestSaveBody(pack({ poms: [chest] }), { S: "38", M: "40 1/2", L: "42 1/2" });
    expect(body.poms[0].values).toEqual({
      S: 38,
      M: { value: 40.5, display_value: "40 1/2" },
      L: { value: 42.5, display_value: "42 1/2" },
    });
  });

  it("replaces only the first POM named chest and re-sends every other", () => {
    const second = { code: "A2", name: "chest", values: { S: 1 } };
    const length = { code: "B", name: "Length", values: { S: 28 } };
    const body = chestSaveBody(pack({ poms: [chest, length, second] }), { S: "39" });
    expect(body.poms.map((pom) => [pom.code, pom.sort_order])).toEqual([
      ["A", 0],
      ["B", 1],
      ["A2", 2],
    ]);
    expect(body.poms[0].values).toEqual({ S: 39 });
    expect(body.poms[2].values).toEqual({ S: 1 });
  });

  it("adds POM A first with the second size as base when there is no chest", () => {
    const body = chestSaveBody(pack({ poms: [{ code: "B", name: "Length" }] }), { S: "36" });
    expect(body.poms[0]).toMatchObject({
      code: "A",
      name: "Chest",
      base_size: "M",
      half_measure: true,
      values: { S: 36 },
    });
    expect(body.poms[1]).toMatchObject({ code: "B", sort_order: 1 });
    expect(chestSaveBody(pack({ poms: [] }), { S: "" }).poms).toEqual([]);
  });

  // The heading, the summary and the unit the row is saved in agree, by the
  // rule that marks a row in another unit than the pack's everywhere else.
  it.each<[string | null, string | undefined, string, string, string]>([
    ["in", "cm", "in", "Chest (S/M/L): 19 in / 20 1/2 in / —", "in"],
    ["cm", "in", "cm", "Chest (S/M/L): 19 cm / 20 1/2 cm / —", "cm"],
    ["cm", "cm", "cm", "Chest (S/M/L): 19 / 20 1/2 / —", "cm"],
    ["", "cm", "cm", "Chest (S/M/L): 19 / 20 1/2 / —", "cm"],
    [null, undefined, "in", "Chest (S/M/L): 19 / 20 1/2 / —", "in"],
    ["inch", "in", "in", "Chest (S/M/L): 19 / 20 1/2 / —", "inch"],
    ["mm", "cm", "mm", "Chest (S/M/L): 19 mm / 20 1/2 mm / —", "mm"],
    ["cm", undefined, "cm", "Chest (S/M/L): 19 cm / 20 1/2 cm / —", "cm"],
  ])("a %j chest row on a %j pack shows %s", (rowUnit, packUnit, shown, summary, saved) => {
    const row: Pom = {
      code: "A",
      name: "Chest",
      unit: rowUnit,
      values: { S: 19, M: 20.5 },
      display_values: { M: "20 1/2" },
    };
    const doc = pack({ poms: [row], measurement_unit: packUnit });
    const packUnitShown = packUnit ?? "in";
    expect(chestUnit(row, packUnitShown)).toBe(shown);
    expect(chestSummary(row, ["S", "M", "L"], packUnitShown)).toBe(summary);
    const body = chestSaveBody(doc, { S: "19", M: "20 1/2", L: "21 3/4" });
    expect(body.poms[0]).toMatchObject({
      unit: saved,
      values: {
        S: 19,
        M: { value: 20.5, display_value: "20 1/2" },
        L: { value: 21.75, display_value: "21 3/4" },
      },
    });
  });

  it("shows the pack's unit and no summary with no chest row, and makes the new row in it", () => {
    expect(chestUnit(null, "cm")).toBe("cm");
    expect(chestSummary(null, ["S", "M"], "cm")).toBe("");
    expect(chestSummary({ code: "A", name: "Chest", unit: "in" }, ["S", "M"], "cm")).toBe("");
    const body = chestSaveBody(pack({ poms: [], measurement_unit: "cm" }), { S: "50" });
    expect(body.poms[0]).toMatchObject({ name: "Chest", unit: "cm", values: { S: 50 } });
  });

  it("sends every other POM's stored base, a blank one as blank", () => {
    const poms: Pom[] = [
      chest,
      { code: "B", name: "Length", base_size: "", values: { S: 28 } },
      { code: "C", name: "Sleeve", base_size: "L", values: { L: 9 } },
    ];
    const body = chestSaveBody(pack({ poms, base_size: "M" }), { S: "39" });
    expect(body.poms.map((pom) => pom.base_size)).toEqual(["", "", "L"]);
  });
});

describe("a row measured in another unit than the pack's", () => {
  it.each([
    ["in", "cm", true],
    ["cm", "in", true],
    ["inches", "in", false],
    ["inch", "in", false],
    ["", "cm", false],
    ["  ", "cm", false],
    [null, "cm", false],
    ["mm", "cm", true],
    ["mm", "mm", false],
    ["CM", "cm", true],
  ])("unit %j on a %s pack: marked %s, as the PDF decides", (unit, packUnit, marked) => {
    expect(pomUnitDiffers(unit, packUnit)).toBe(marked);
    expect(ownUnitMark({ code: "A", unit }, packUnit)).toBe(marked ? ` ${unit}` : "");
  });

  it("says the pack's unit, and unless marked only when a row is", () => {
    expect(measuredIn([{ code: "A", unit: "cm" }, { code: "B" }], "cm")).toBe("cm");
    expect(
      measuredIn(
        [
          { code: "A", unit: "cm" },
          { code: "B", unit: "in" },
        ],
        "cm",
      ),
    ).toBe("cm unless marked");
  });
});

describe("the chest row among the names packs and charts use", () => {
  it.each([
    ["Chest", true],
    ["chest", true],
    ["Chest width", true],
    ["CHEST  WIDTH", true],
    ["Chest (1/2, flat)", true],
    ["chest(1/2,flat)", true],
    [" Bust ", true],
    ["Bust (1/2, flat)", true],
    ["Chest width (1/2, flat)", false],
    ["Across chest", false],
    ["Chest pocket", false],
    ["Bust point", false],
    ["", false],
  ])("%j is the chest: %s", (name, chest) => {
    expect(isChest({ code: "A", name })).toBe(chest);
  });

  it("fills the row from a starter chest named otherwise and saves it in place", () => {
    const starter = { code: "A", name: "Chest (1/2, flat)", values: { S: 19, M: 20 } };
    const length = { code: "B", name: "Body length", values: { S: 27 } };
    const doc = pack({ poms: [starter, length] });
    expect(pomCell(doc.poms?.find(isChest), "M")).toBe("20");
    const body = chestSaveBody(doc, { S: "19.5", M: "20" });
    expect(body.poms.map((pom) => [pom.code, pom.name])).toEqual([
      ["A", "Chest (1/2, flat)"],
      ["B", "Body length"],
    ]);
    expect(body.poms[0].values).toEqual({ S: 19.5, M: 20 });
  });

  it("gives a new chest a code no POM of the pack has", () => {
    const poms = [
      { code: "A", name: "Body length" },
      { code: "B", name: "Sleeve" },
      { code: "D", name: "Hem" },
    ];
    const body = chestSaveBody(pack({ poms }), { S: "36" });
    expect(body.poms.map((pom) => pom.code)).toEqual(["C", "A", "B", "D"]);
    expect(new Set(body.poms.map((pom) => pom.code)).size).toBe(4);
    const letters = Array.from({ length: 26 }, (_, i) => ({
      code: String.fromCharCode(65 + i),
      name: "x",
    }));
    expect(freePomCode(letters)).toBe("AA");
    expect(freePomCode([])).toBe("A");
  });
});

describe("the fabric quick edit", () => {
  const trim = {
    id: 4,
    line_code: "T1",
    group_name: "Button",
    component: "Horn",
    wastage_pct: null,
    approval_status: "",
  };
  it("leaves the BOM as read when there is no main fabric and no component", () => {
    const body = fabricSaveBody(pack({ bom: [trim] }), {
      component: " ",
      gsm: "",
      composition: "",
    });
    expect(body.bom).toHaveLength(1);
    expect(body.bom[0]).toMatchObject({
      line_code: "T1",
      wastage_pct: 0,
      approval_status: "pending",
    });
  });

  it("puts F1 first when a fabric is named", () => {
    const body = fabricSaveBody(pack({ bom: [trim] }), {
      component: "Twill",
      gsm: "180",
      composition: "",
    });
    expect(body.bom.map((line) => [line.line_code, line.sort_order])).toEqual([
      ["F1", 0],
      ["T1", 1],
    ]);
    expect(body.bom[0]).toMatchObject({
      component: "Twill",
      gsm: 180,
      composition: null,
      placement: "Body",
      currency: "BDT",
    });
  });

  it("overwrites the first main fabric line and keeps its code", () => {
    const main = { id: 2, line_code: "F9", group_name: "MAIN FABRIC", component: "Old", gsm: 150 };
    const body = fabricSaveBody(pack({ bom: [trim, main] }), {
      component: "New",
      gsm: "x",
      composition: "100% cotton",
    });
    expect(body.bom[1]).toMatchObject({
      line_code: "F9",
      component: "New",
      gsm: null,
      composition: "100% cotton",
    });
  });
});

describe("section bodies", () => {
  it("sends a blank unit cost as none", () => {
    const body = bomSaveBody([
      {
        line_code: "F1",
        group_name: "Main Fabric",
        component: "Twill",
        unit_cost: "",
        wastage_pct: "",
      },
    ]);
    expect(body.bom[0]).toMatchObject({
      unit_cost_minor: null,
      wastage_pct: 0,
      specification: "",
      approval_status: "pending",
    });
  });

  it("stops at a unit cost that is no amount rather than clearing it", () => {
    const line = { line_code: "F1", unit_cost: "120", wastage_pct: "" };
    expect(() => bomSaveBody([line, { ...line, line_code: "F2", unit_cost: "1e3" }])).toThrow(
      "Unit cost on line 2 is not a number: 1e3",
    );
  });

  it("sends only the size set's numeric cells, a display text beside its number", () => {
    const doc = pack({});
    const body = pomSaveBody(
      [
        {
          code: "A",
          name: "Chest",
          values: { S: "38", M: "", XL: 50, L: 40 },
          display_values: { L: "40 1/2" },
        },
      ],
      doc,
    );
    expect(body.poms[0].values).toEqual({ S: 38, L: { value: 40, display_value: "40 1/2" } });
    expect(body.poms[0].unit).toBe("in");
  });

  it("converts the base value to the other unit", () => {
    expect(dualBase({ unit: "cm", base_size: "M", values: { M: 100 } }, pack({}))).toBe("39.4 in");
    expect(dualBase({ unit: "in", base_size: "M", values: { M: 40 } }, pack({}))).toBe("101.6 cm");
    expect(dualBase({ base_size: "M", values: {} }, pack({}))).toBe("—");
  });
});

describe("the pack row, its vendors and the acting user", () => {
  it("summarises fabric, files, ratio and sends", () => {
    const doc = pack({
      bom: [{ group_name: "Main Fabric", component: "Twill", gsm: 180 }],
      assets: [{ asset_id: 1 }],
      details: { production_ratio: { XL: 1, M: 2, S: 1 } },
    });
    const packets = [
      { packet_type: "sample", recipients: [{ status: "sent" }, { status: "draft" }] },
      { packet_type: "bulk", recipients: [{ status: "accepted" }] },
      { packet_type: "rfq", recipients: [{ status: "completed" }] },
    ];
    expect(packSummary(doc, packets)).toBe(
      "Twill, 180 GSM · 1 file(s) on record · Ratio 1:2:1 · Sent for sample × 2 · Bulk orders × 2",
    );
    expect(productionRatio(doc).sizes).toEqual(["S", "M", "XL"]);
    expect(packSummary(pack({ details: { production_ratio: [1, 2] } }), [])).toBe("—");
  });

  it("shows a vendor's sample cost as money", () => {
    expect(
      vendorOption(
        { name: "Dhaka Patterns", city: "Dhaka", source: "service", sample_cost: 250000 },
        true,
      ),
    ).toBe("Dhaka Patterns — Dhaka (live programme) · sample ৳ 2,500");
  });

  it("settles the acting user on a live one, the CEO first", () => {
    const users = [{ id: 1, disabled: true, is_ceo: true }, { id: 2 }, { id: 3, is_ceo: true }];
    expect(settleActor(2, users)).toBe(2);
    expect(settleActor(1, users)).toBe(3);
    expect(settleActor(null, [{ id: 5 }])).toBe(5);
    expect(settleActor(4, [])).toBeNull();
  });

  it("reads numbers for request bodies", () => {
    expect([numberOrNull(""), numberOrNull(" 2.5 "), numberOrNull("abc"), numberOrNull(0)]).toEqual(
      [null, 2.5, null, 0],
    );
  });
});

// A reply lands after the user may have opened another pack, or none.
describe("a reply for the open pack", () => {
  const opened = (id: number, style: string): OpenPack => ({
    doc: pack({ id, style: { name: style } }),
    versions: [],
    revisions: [],
  });
  const eid = opened(1, "Eid Panjabi");
  const polo = opened(2, "Kids Polo");
  const reread = opened(1, "Eid Panjabi (read again)");
  it.each([
    ["a reload of the pack still open replaces it", eid, reread],
    ["a reload of a pack no longer open leaves the open one", polo, polo],
    ["a reload with no pack open opens nothing", null, null],
  ])("%s", (_case, now, after) => {
    expect(whileOpen(now, 1, () => reread)).toEqual(after);
  });

  it("a section's reply changes only its own pack's document", () => {
    const saved = pack({ id: 1, style: { name: "Eid Panjabi" }, base_size: "M" });
    expect(whileOpen(eid, 1, (now) => ({ ...now, doc: saved }))?.doc).toBe(saved);
    expect(whileOpen(polo, 1, (now) => ({ ...now, doc: saved }))).toBe(polo);
  });
});

// A wash care chosen saves its text with the symbols and the library entry
// that say the same; a text that is no entry clears both.
describe("the wash care choice", () => {
  it("saves text, symbols and entry of the library entry chosen", () => {
    const entry = CARE_LIBRARY.find((one) => one.text.endsWith("Line dry."))!;
    expect(washCareDetails(entry.text)).toEqual({
      care_text_en: entry.text,
      care_symbols: ["wash_30", "do_not_bleach", "line_dry"],
      care_library_id: entry.id,
    });
  });
  it.each(["", "Wash inside out."])("clears symbols and entry for %j", (chosen) => {
    expect(washCareDetails(chosen)).toEqual({
      care_text_en: chosen === "" ? null : chosen,
      care_symbols: [],
      care_library_id: null,
    });
  });
  it("holds the care a new pack starts with, each entry with its own id", () => {
    expect(CARE_LIBRARY[0].text).toBe(
      "Machine wash cold with similar colours. Do not bleach. Tumble dry low. Warm iron if needed.",
    );
    expect(new Set(CARE_LIBRARY.map((one) => one.id)).size).toBe(CARE_LIBRARY.length);
  });
});
