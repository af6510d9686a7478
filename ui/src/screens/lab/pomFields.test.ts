import { describe, expect, it } from "vitest";
import type { PackView, Pom } from "../../api/replies";
import { chestSaveBody } from "./labModel";
import { baseValue, pomSaveBody, regradeBody } from "./pomFields";

const pack = (fields: Partial<PackView>): PackView => ({ id: 1, size_set: ["S", "M"], ...fields });
const row = (fields: Partial<Pom>): Pom => ({
  code: "A",
  name: "Chest",
  base_size: "S",
  ...fields,
});

// What each measurement field of the Lab stores for what was typed in it.
describe("the Lab's measurement fields as typed", () => {
  it.each([
    ["16 1/2", { value: 16.5, display_value: "16 1/2" }],
    [" 17 1/4 ", { value: 17.25, display_value: "17 1/4" }],
    ["18-3/4", { value: 18.75, display_value: "18-3/4" }],
    ["18¾", { value: 18.75, display_value: "18¾" }],
    ["16.5", 16.5],
    ["38", 38],
    [40, 40],
  ])("a size cell %j is sent as %j", (typed, sent) => {
    const body = pomSaveBody([row({ values: { S: typed } })], pack({}));
    expect(body.poms[0].values).toEqual({ S: sent });
  });

  it.each([
    ["1/4", 0.25],
    ["½", 0.5],
    ["0.25", 0.25],
    [0.5, 0.5],
    ["", null],
    [null, null],
  ])("a tolerance or grade %j is sent as %j", (typed, sent) => {
    const body = pomSaveBody([row({ tolerance_value: typed, grade_value: typed })], pack({}));
    expect(body.poms[0]).toMatchObject({ tolerance_value: sent, grade_value: sent });
  });

  it("keeps a loaded display text beside its untouched value, drops a blank cell", () => {
    const loaded = row({ values: { S: 40.5, M: "" }, display_values: { S: "40 1/2" } });
    expect(pomSaveBody([loaded], pack({})).poms[0].values).toEqual({
      S: { value: 40.5, display_value: "40 1/2" },
    });
  });

  it("refuses, before anything is sent, every field that is no measurement, named", () => {
    const rows = [
      row({ values: { S: "16 1/2", M: "1612x" }, tolerance_value: "quarter" }),
      row({ code: "B", name: "", values: { S: "abc" }, grade_value: "1/0" }),
      row({ code: "", name: "", values: { M: "27 3/2" } }),
    ];
    expect(() => pomSaveBody(rows, pack({}))).toThrow(
      "Not a number, so nothing was saved: Chest, size M: “1612x”; Chest, tolerance: “quarter”; " +
        "B, size S: “abc”; B, grade: “1/0”; POM 3, size M: “27 3/2”. " +
        "Type measurements as 27.5, 27 1/2 or 27½.",
    );
  });

  it("regrades from the cells and the grade as the save reads them", () => {
    expect(regradeBody(row({ values: { S: "16 1/2", M: "" }, grade_value: "1/2" }), 0)).toEqual({
      code: "A",
      base_size: "S",
      base_value: 16.5,
      grade_value: 0.5,
      values: { S: 16.5 },
    });
    // The base the row shows, saved or not, with no value there: the core's own.
    expect(regradeBody(row({ base_size: "M", values: { S: 16 } }), 0)).toEqual({
      code: "A",
      base_size: "M",
      grade_value: null,
      values: { S: 16 },
    });
    expect(() => regradeBody(row({ values: { S: "x" } }), 0)).toThrow("Chest, size S: “x”");
    expect(baseValue(row({ values: { S: "16 1/2" } }))).toBe(16.5);
    expect(baseValue(row({ values: { S: "abc" } }))).toBeNull();
  });
});

// What the row's selects show where it stores nothing is what its save sends.
describe("the POM row's shown defaults", () => {
  it.each([
    [{}, "in", { unit: "in", tolerance_unit: "in", pom_kind: "garment", diagram_view: "front" }],
    [{}, "cm", { unit: "cm", tolerance_unit: "cm", pom_kind: "garment", diagram_view: "front" }],
    [{ unit: "in" }, "cm", { unit: "in", tolerance_unit: "in" }],
    [
      { unit: "cm", tolerance_unit: "in", pom_kind: "construction", diagram_view: "back" },
      "cm",
      { unit: "cm", tolerance_unit: "in", pom_kind: "construction", diagram_view: "back" },
    ],
  ])("a row %j of a pack in %s saves %j", (fields, unit, sent) => {
    const body = pomSaveBody([row(fields)], pack({ measurement_unit: unit }));
    expect(body.poms[0]).toMatchObject(sent);
  });
});

describe("the chest quick edit as typed", () => {
  const chest = row({ values: { S: 16, M: 17 }, display_values: { M: "17" } });
  it.each([
    ["16 1/2", { value: 16.5, display_value: "16 1/2" }],
    ["16½", { value: 16.5, display_value: "16½" }],
    ["16.25", 16.25],
    ["16", 16],
  ])("%j replaces the stored value with %j", (typed, sent) => {
    const body = chestSaveBody(pack({ poms: [chest] }), { S: typed, M: "17" });
    expect(body.poms[0].values).toEqual({ S: sent, M: { value: 17, display_value: "17" } });
  });

  it("gives a new chest POM the fraction typed for a size it never had", () => {
    const body = chestSaveBody(pack({ poms: [] }), { S: "", M: "18 3/4" });
    expect(body.poms[0]).toMatchObject({
      name: "Chest",
      values: { M: { value: 18.75, display_value: "18 3/4" } },
    });
  });

  it("refuses a text that is no measurement, naming the POM and the size", () => {
    expect(() => chestSaveBody(pack({ poms: [chest] }), { S: "16 1/2", M: "big" })).toThrow(
      "Not a number, so nothing was saved: Chest, size M: “big”.",
    );
    expect(() => chestSaveBody(pack({ poms: [] }), { S: "1/0" })).toThrow("Chest, size S: “1/0”");
  });
});
