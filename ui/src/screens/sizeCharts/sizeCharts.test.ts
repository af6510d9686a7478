import { describe, expect, it } from "vitest";
import {
  cellsWithoutNumber,
  chartAccess,
  draftEdited,
  draftOf,
  newChartBody,
  ratiosForSave,
  rowsForSave,
  splitSizes,
  withCell,
  type PomRow,
} from "./sizeChartsModel";
import type { SizeChart } from "../../api/replies";

describe("size chart saving", () => {
  it("splits sizes, dropping empty ones", () => {
    expect(splitSizes(" S , , M,, L ")).toEqual(["S", "M", "L"]);
  });
  it("rebuilds values per size, numbers as numbers, drops blank rows and vals", () => {
    const rows: PomRow[] = [
      {
        code: "A",
        name: "Chest",
        method: "",
        grade: "1",
        values: { S: "42.5", M: "42 1/2", L: "" },
      },
      { code: "", name: "", values: { S: 3 } },
      { code: "B", name: "Length", vals: [27, "", 29] },
    ];
    expect(rowsForSave(rows, ["S", "M", "L"], ["S", "M", "L", "XL"])).toEqual([
      { code: "A", name: "Chest", method: "", grade: "1", values: { S: 42.5, M: "42 1/2" } },
      { code: "B", name: "Length", values: { S: 27, L: 29 } },
    ]);
  });
  it("keeps the values of a size dropped from the size text while another cell is typed", () => {
    const typed = withCell(
      { code: "A", name: "Chest", values: { S: 40, XL: "48" } },
      ["S", "M"],
      "M",
      "42",
    );
    expect(typed.values).toEqual({ S: 40, XL: "48", M: "42" });
    const old = withCell({ code: "B", name: "Length", vals: [27, 28] }, ["S", "M"], "S", "26");
    expect(old).toEqual({ code: "B", name: "Length", values: { S: "26", M: "28" } });
  });
  it("sends only ratios that read as numbers, for listed sizes", () => {
    expect(ratiosForSave({ S: "1", M: "", L: "x", XL: "2" }, ["S", "M", "L"])).toEqual({ S: 1 });
  });
  it("sends only plain decimals as numbers: other number forms stay text, ratios in them are left out", () => {
    const rows: PomRow[] = [
      { code: "A", name: "Chest", values: { S: "0x10", M: "1e3", L: " -2.25 ", XL: "Infinity" } },
    ];
    expect(rowsForSave(rows, ["S", "M", "L", "XL"], ["S", "M", "L", "XL"])[0].values).toEqual({
      S: "0x10",
      M: "1e3",
      L: -2.25,
      XL: "Infinity",
    });
    expect(ratiosForSave({ S: "0x10", M: "1e3", L: "3" }, ["S", "M", "L"])).toEqual({ L: 3 });
  });
  it("names every cell a save would send as a text that is no number, fractions read", () => {
    const rows: PomRow[] = [
      { code: "A", name: "Body length", grade: "1/2", values: { S: "27", M: "27 1/2", L: "abc" } },
      { code: "B", name: " ", grade: "half", vals: [8, "8¼", "n/a", "x"] },
      { code: "", name: "", grade: "?", values: { S: "junk" } },
      { code: "C", name: "Hem", grade: "", values: { S: 1e21, M: "1e3", XL: "0" } },
    ];
    expect(cellsWithoutNumber(rows, ["S", "M", "L"], ["S", "M", "L"])).toEqual([
      "Body length, size L: “abc”",
      "B, grade: “half”",
      "B, size L: “n/a”",
      "Hem, size M: “1e3”",
    ]);
    expect(cellsWithoutNumber(rows.slice(0, 1), ["S", "M", "L"], ["S", "M"])).toEqual([]);
  });
  it("sends a number as loaded as that number, whatever its text", () => {
    const rows: PomRow[] = [
      { code: "A", name: "Chest", values: { S: 1e-7 } },
      { code: "B", name: "Hem", vals: [1e21] },
    ];
    expect(rowsForSave(rows, ["S"], ["S"]).map((row) => row.values)).toEqual([
      { S: 1e-7 },
      { S: 1e21 },
    ]);
  });
});

describe("size chart form and editing right", () => {
  const form = { name: " Women Kurti BD ", unit: "cm", sizes: "S, , M", guide: " LX Size Guide " };
  it("builds the new chart's body, trimmed, the guide left out when blank", () => {
    expect(newChartBody(form, false)).toEqual({
      name: "Women Kurti BD",
      unit: "cm",
      sizes: ["S", "M"],
      poms: [],
      ratios: {},
      guide_name: "LX Size Guide",
    });
    expect(newChartBody({ ...form, guide: "  " }, false)).not.toHaveProperty("guide_name");
  });
  it.each([
    ["while a request is in flight (Enter again)", form, true],
    ["with a blank name", { ...form, name: "  " }, false],
    ["with no sizes", { ...form, sizes: " , " }, false],
  ])("sends nothing %s", (_case, typed, busy) => {
    expect(newChartBody(typed, busy)).toBeNull();
  });
  const viewer = { id: 5, username: "vee", role: "Viewer" };
  it.each([
    [
      "no acting user's record: workspace mode",
      null,
      { allowed: { edit: false }, settled: false },
      "edit",
    ],
    ["the core allows it", viewer, { allowed: { edit: true }, settled: true }, "edit"],
    ["the core refuses it", viewer, { allowed: { edit: false }, settled: true }, "view"],
    ["the answer is awaited", viewer, { allowed: { edit: false }, settled: false }, "asking"],
  ])("%s", (_case, user, answer, expected) => {
    expect(chartAccess(user, answer)).toBe(expected);
  });
});

describe("a chart's draft holding unsaved cells", () => {
  const chart = {
    id: 1,
    name: "Men's shirt",
    unit: "in",
    sizes: ["S", "M"],
    poms: [{ code: "A", name: "Chest", values: { S: 18, M: 19 } }],
    ratios: { S: 1 },
    version: 2,
  } as unknown as SizeChart;
  const draft = draftOf(chart);
  it.each([
    ["the draft as made", draft, false],
    [
      "a cell typed",
      { ...draft, poms: [withCell(draft.poms[0], chart.sizes, "S", "18 1/4")] },
      true,
    ],
    ["the sizes typed", { ...draft, sizes: "S, M, L" }, true],
    ["a ratio typed", { ...draft, ratios: { S: "2" } }, true],
    ["no draft", null, false],
  ])("%s", (_case, typed, edited) => {
    expect(draftEdited(chart, typed)).toBe(edited);
  });
});
