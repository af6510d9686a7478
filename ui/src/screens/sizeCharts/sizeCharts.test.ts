import { describe, expect, it } from "vitest";
import { UNREAD_NUMBER } from "../../api/money";
import {
  cellsWithoutNumber,
  chartAccess,
  chartsOfGuide,
  guideChoices,
  draftEdited,
  draftOf,
  newChartBody,
  ratiosForSave,
  rowsForSave,
  splitSizes,
  withCell,
  type Draft,
  type PomRow,
} from "./sizeChartsModel";
import type { SizeChart } from "../../api/replies";
import { freshCopy, holdsEdits, settleCopy } from "../../shell/copyRebase";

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
  it("sends the ratios typed for listed sizes, a blank one left out", () => {
    expect(ratiosForSave({ S: "1", M: "", XL: "2" }, ["S", "M", "L"])).toEqual({ S: 1 });
  });
  // A ratio the whole-number reader refuses stops the save, never left out.
  it.each([
    ["x", "Ratio L is not a number: x"],
    ["1e3", "Ratio L is not a number: 1e3"],
    ["0x10", "Ratio L is not a number: 0x10"],
    [UNREAD_NUMBER, "Ratio L is not a number"],
    ["1.5", "Ratio L is not a whole number: 1.5"],
    ["-2", "Ratio L cannot be negative: -2"],
  ])("refuses the ratio %j", (typed, refusal) =>
    expect(() => ratiosForSave({ S: "1", L: typed }, ["S", "M", "L"])).toThrow(refusal),
  );
  it("sends only plain decimals as numbers: other number forms stay text", () => {
    const rows: PomRow[] = [
      { code: "A", name: "Chest", values: { S: "0x10", M: "1e3", L: " -2.25 ", XL: "Infinity" } },
    ];
    expect(rowsForSave(rows, ["S", "M", "L", "XL"], ["S", "M", "L", "XL"])[0].values).toEqual({
      S: "0x10",
      M: "1e3",
      L: -2.25,
      XL: "Infinity",
    });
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

const shirt = {
  id: 1,
  name: "Men's shirt",
  unit: "in",
  sizes: ["S", "M"],
  poms: [{ code: "A", name: "Chest", values: { S: 18, M: 19 } }],
  ratios: { S: 1 },
  version: 2,
} as unknown as SizeChart;

describe("a chart's draft holding unsaved cells", () => {
  const chart = shirt;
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

describe("a chart's draft while its save runs", () => {
  const chart = shirt;
  const cell = (draft: Draft, size: string, text: string, row = 0): Draft => ({
    ...draft,
    poms: draft.poms.map((pom, i) => (i === row ? withCell(pom, chart.sizes, size, text) : pom)),
  });
  // The chart as the save of `sent` stores it: the next version, as the core keeps the body.
  const storedFrom = (sent: Draft): SizeChart => {
    const sizes = splitSizes(sent.sizes);
    return {
      ...chart,
      name: sent.name,
      sizes,
      poms: rowsForSave(sent.poms, chart.sizes, sizes),
      ratios: ratiosForSave(sent.ratios, sizes),
      version: chart.version + 1,
    };
  };
  const blankRow = (draft: Draft): Draft => ({
    ...draft,
    poms: [...draft.poms, { code: "", name: "", method: "", grade: "", values: { S: "1" } }],
  });

  it.each([
    [
      "a key typed into another cell stays, unsaved",
      (d: Draft) => cell(d, "S", "18 1/4"),
      (d: Draft) => cell(d, "M", "19 1/2"),
      { S: "18 1/4", M: "19 1/2" },
      true,
    ],
    [
      "a key typed into the cell being saved stays, unsaved",
      (d: Draft) => cell(d, "S", "18 1/4"),
      (d: Draft) => cell(d, "S", "18 1/2"),
      { S: "18 1/2", M: 19 },
      true,
    ],
    [
      "a name typed stays beside the cell saved",
      (d: Draft) => cell(d, "S", "18.5"),
      (d: Draft) => ({ ...d, name: "Men's shirt (slim)" }),
      { S: 18.5, M: 19 },
      true,
    ],
    [
      "nothing typed meanwhile: the draft is the stored chart, numbers as stored",
      (d: Draft) => ({ ...cell(d, "S", "18.5"), sizes: "S,M", ratios: { S: "2" } }),
      (d: Draft) => d,
      { S: 18.5, M: 19 },
      false,
    ],
    [
      "a blank row the save dropped is gone",
      (d: Draft) => blankRow(cell(d, "S", "18.5")),
      (d: Draft) => d,
      { S: 18.5, M: 19 },
      false,
    ],
  ])("%s", (_case, edit, meanwhile, values, edited) => {
    let state = freshCopy("1", draftOf(chart));
    const sent = edit(state.copy);
    state = settleCopy({ ...state, copy: meanwhile(sent) }, "1", draftOf(chart));
    // The reply lands with the draft it sent (useSizeCharts' `saved`).
    const stored = draftOf(storedFrom(sent));
    state = settleCopy({ ...state, sent: { copy: sent } }, "1", stored);
    expect(state.copy.poms[0].values).toEqual(values);
    expect(holdsEdits(state, stored)).toBe(edited);
    expect(draftEdited(storedFrom(sent), state.copy)).toBe(edited);
  });
});

// The guide filter lists the guides the charts carry: by id where one is set,
// else by name (the screen's own new charts carry a name only), else the
// house's charts; each option filters to its own charts and none is "".
describe("the guide filter", () => {
  const chart = (id: number, guide_id: string | null, guide_name: string | null) =>
    ({ ...shirt, id, guide_id, guide_name }) as SizeChart;
  const charts = [
    chart(1, null, "LX Size Guide"),
    chart(2, null, null),
    chart(3, "bd-std", "BD Standard"),
    chart(4, null, " LX Size Guide "),
    chart(5, "", ""),
    chart(6, "eu", null),
  ];
  it("offers each guide once, none with the value of All guides", () => {
    expect(guideChoices(charts)).toEqual([
      ["name:LX Size Guide", "LX Size Guide"],
      ["house", "House charts"],
      ["id:bd-std", "BD Standard"],
      ["id:eu", "eu"],
    ]);
  });
  it.each([
    ["", [1, 2, 3, 4, 5, 6]],
    ["name:LX Size Guide", [1, 4]],
    ["house", [2, 5]],
    ["id:bd-std", [3]],
    ["id:eu", [6]],
  ] as const)("%j lists charts %j", (guide, ids) => {
    expect(chartsOfGuide(charts, guide).map((entry) => entry.id)).toEqual(ids);
  });
});
