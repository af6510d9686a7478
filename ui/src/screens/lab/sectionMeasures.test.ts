import { describe, expect, it } from "vitest";
import type { ArtworkPlacement, ConstructionOp, PomRow } from "../../api/replies";
import { constructionSaveBody } from "./ConstructionSection";
import {
  chartRefused,
  chartSizesQuestion,
  sizesLeftEmpty,
  sizesWithoutValues,
} from "./MeasurementsSection";
import { aqlFields, aqlForm, artworkBody, careFields, careForm } from "./sectionBodies";
import { UNREAD_NUMBER } from "../../api/money";

const op = (fields: Partial<ConstructionOp>): ConstructionOp => ({
  op_no: 1,
  operation: "Hem",
  ...fields,
});
const placement = (fields: Partial<ArtworkPlacement>): ArtworkPlacement => ({
  technique: "Screen print",
  motif_name: "Logo",
  ...fields,
});

// The lengths of the construction and artwork sections: stored as numbers
// only, so a fraction goes as its number and nothing typed becomes another.
describe("the construction and artwork lengths as typed", () => {
  it.each([
    ["3/8", 0.375],
    [" 3/8 ", 0.375],
    ["2 1/2", 2.5],
    ["2-1/2", 2.5],
    ["1¼", 1.25],
    ["½", 0.5],
    ["0.5", 0.5],
    ["14", 14],
    [1.5, 1.5],
    ["", null],
    ["  ", null],
    [null, null],
  ])("%j is sent as %j", (typed, sent) => {
    expect(
      constructionSaveBody([op({ seam_allowance_value: typed })]).construction[0],
    ).toMatchObject({ seam_allowance_value: sent });
    const artwork = artworkBody([
      placement({
        width_value: typed,
        height_value: typed,
        distance_from_landmark: typed,
        placement_tolerance: typed,
      }),
    ]).artwork[0];
    expect(artwork).toMatchObject({
      width_value: sent,
      height_value: sent,
      distance_from_landmark: sent,
      placement_tolerance: sent,
    });
  });

  it("refuses a seam allowance that is no measurement, naming the operation", () => {
    const rows = [
      op({ seam_allowance_value: "3/8" }),
      op({ op_no: 2, operation: "Attach collar", seam_allowance_value: "3/8x" }),
      op({ op_no: "7", operation: " ", seam_allowance_value: "1/0" }),
      op({ op_no: "", operation: "", seam_allowance_value: "abc" }),
    ];
    expect(() => constructionSaveBody(rows)).toThrow(
      "Not a number, so nothing was saved: Attach collar, seam allowance: “3/8x”; " +
        "Op 7, seam allowance: “1/0”; Op 4, seam allowance: “abc”. " +
        "Type measurements as 27.5, 27 1/2 or 27½.",
    );
  });

  it("refuses every artwork length that is no measurement, naming the placement and field", () => {
    const rows = [
      placement({ width_value: "2 1/2", height_value: "2 1/2in" }),
      placement({ motif_name: "", distance_from_landmark: "three" }),
      placement({
        motif_name: null,
        technique: "",
        width_value: "2 3/2",
        placement_tolerance: "±1/4",
      }),
    ];
    expect(() => artworkBody(rows)).toThrow(
      "Not a number, so nothing was saved: Logo, height: “2 1/2in”; " +
        "Screen print, distance from anchor: “three”; Artwork 3, width: “2 3/2”; " +
        "Artwork 3, placement tolerance: “±1/4”. Type measurements as 27.5, 27 1/2 or 27½.",
    );
  });
});

// The Lab's whole-number inputs, as each save reads them: a whole number
// within the bound the core keeps for it (pieces at 10^9, other counts at
// 10^15) is sent as typed, a fraction or one past the bound stops the save
// naming the field, and a blank goes as it always went.
describe("the Lab's whole-number inputs", () => {
  const inputs = [
    {
      label: "Pieces per carton",
      bound: "1000000000",
      blank: null,
      send: (typed: string) =>
        careFields({ ...careForm({}), pcs_per_carton: typed }).pcs_per_carton,
    },
    {
      label: "Ratio of M",
      bound: "1000000000",
      blank: undefined,
      send: (typed: string) =>
        (
          careFields({ ...careForm({}), production_ratio: `S:2, M:${typed}` })
            .production_ratio as Record<string, number>
        ).M,
    },
    {
      label: "Measurement audit — min pieces",
      bound: "1000000000",
      blank: null,
      send: (typed: string) =>
        aqlFields({ ...aqlForm({}), measurement_audit_min_pcs: typed }).measurement_audit_min_pcs,
    },
    {
      label: "Colour count of Logo",
      bound: "1000000000000000",
      blank: null,
      send: (typed: string) =>
        artworkBody([placement({ colour_count: typed })]).artwork[0].colour_count,
    },
    {
      label: "Stitch count of Logo",
      bound: "1000000000000000",
      blank: null,
      send: (typed: string) =>
        artworkBody([placement({ stitch_count_est: typed })]).artwork[0].stitch_count_est,
    },
    {
      label: "Operation number of Hem",
      bound: "1000000000000000",
      blank: 1,
      send: (typed: string) => constructionSaveBody([op({ op_no: typed })]).construction[0].op_no,
    },
  ];
  const past = (bound: string) => (BigInt(bound) + 1n).toString();

  it.each(inputs)("$label takes a whole number up to its bound, and a blank as before", (input) => {
    expect(input.send("24")).toBe(24);
    expect(input.send(" 1200 ")).toBe(1200);
    expect(input.send("12.0")).toBe(12);
    expect(input.send(input.bound)).toBe(Number(input.bound));
    expect(input.send("")).toBe(input.blank);
  });

  it.each(inputs)("$label stops the save on a fraction or a number past its bound", (input) => {
    for (const [typed, problem] of [
      ["12.5", `${input.label} is not a whole number: 12.5`],
      [past(input.bound), `${input.label} is too large to keep: ${past(input.bound)}`],
      ["100000000000000000000", `${input.label} is too large to keep: 100000000000000000000`],
      [`-${past(input.bound)}`, `${input.label} is too large to keep: -${past(input.bound)}`],
    ])
      expect(() => input.send(typed), typed).toThrow(problem);
  });

  // A count: a box the browser could not read ("48e", "-", "1e+"), "1e3" or a
  // number below zero stops the save, never sent as blank, 0 or a place.
  it.each(inputs.filter((input) => !input.label.startsWith("Ratio")))(
    "$label stops the save on a text it cannot read or a count below zero",
    (input) => {
      for (const [typed, problem] of [
        [UNREAD_NUMBER, `${input.label} is not a number`],
        ["1e3", `${input.label} is not a number: 1e3`],
        ["-3", `${input.label} cannot be negative: -3`],
      ])
        expect(() => input.send(typed), typed).toThrow(problem);
    },
  );

  it("names an unnamed operation by its place when its number is refused", () => {
    expect(() => constructionSaveBody([op({}), op({ op_no: "2.5", operation: "" })])).toThrow(
      "Operation number of Op 2 is not a whole number: 2.5",
    );
  });
});

// The Lab's other number boxes: a text the browser could not read stops the
// save naming the box, where it once went as a blank and cleared the value.
describe("the Lab's decimal number boxes", () => {
  it.each([
    ["Net weight", () => careFields({ ...careForm({}), net_weight_value: UNREAD_NUMBER })],
    ["Max shrinkage %", () => careFields({ ...careForm({}), shrinkage_max_pct: UNREAD_NUMBER })],
    ["AQL major", () => aqlFields({ ...aqlForm({}), aql_major: UNREAD_NUMBER })],
    ["SPI of Hem", () => constructionSaveBody([op({ spi: UNREAD_NUMBER })])],
    [
      "Size tolerance % of Logo",
      () => artworkBody([placement({ size_tolerance_pct: UNREAD_NUMBER })]),
    ],
  ])("%s", (label, send) => expect(send).toThrow(new RegExp(`^${label} is not a number$`)));
  it("sends a decimal as typed and a blank as none", () => {
    const fields = careFields({ ...careForm({}), net_weight_value: "0.3", gross_weight_value: "" });
    expect([fields.net_weight_value, fields.gross_weight_value]).toEqual([0.3, null]);
  });
});

describe("a size chart that holds values for only some of the pack's sizes", () => {
  // A chart whose one row holds a value on each of its labels.
  const chart = (sizes: string[]) => ({
    sizes,
    poms: [{ name: "Chest", values: Object.fromEntries(sizes.map((size) => [size, 20])) }],
  });
  it.each([
    [
      ["S", "M", "L", "XL", "XXL"],
      ["M", "L", "XL"],
      ["S", "XXL"],
    ],
    [["S", "M", "L"], ["S", "M", "L", "XL"], []],
    [
      ["S", "M", "L"],
      ["38", "40", "42"],
      ["S", "M", "L"],
    ],
    [["S", "M"], [], ["S", "M"]],
  ])("a pack on %j and a chart on %j: no values for %j", (pack, sizes, missing) => {
    expect(sizesWithoutValues(pack, chart(sizes))).toEqual(missing);
  });

  // Whatever the labels: a size counts where some row holds a value the core
  // copies, read by the rule the core reads the row with.
  const tops = ["S", "M", "L", "XL", "XXL"];
  // Rows as loosely as the chart keeps them (a null cell among them).
  it.each<[string, string[], unknown[], string[]]>([
    [
      "values on M and L only",
      tops,
      [{ name: "Chest", values: { M: 20, L: 21 } }],
      ["S", "XL", "XXL"],
    ],
    [
      "blank, unreadable and null cells",
      tops,
      [{ name: "Chest", values: { S: " ", M: "tbc", L: null, XL: "21 1/2", XXL: "22½" } }],
      ["S", "M", "L"],
    ],
    [
      "the rows together",
      tops,
      [
        { name: "Chest", values: { M: 20 } },
        { name: "Hem", values: { S: 18, XXL: 24 } },
      ],
      ["L", "XL"],
    ],
    [
      "a list on the labels",
      tops,
      [{ name: "Chest", values: [19, null, "", 22] }],
      ["M", "L", "XXL"],
    ],
    ["an older vals list", tops, [{ name: "Chest", vals: [null, 20] }], ["S", "L", "XL", "XXL"]],
    ["values decide over vals", tops, [{ name: "Chest", values: {}, vals: [1, 2, 3, 4, 5] }], tops],
    [
      "a value named beyond the labels",
      ["38"],
      [{ name: "Chest", values: { S: 20, M: 21 } }],
      ["L", "XL", "XXL"],
    ],
    ["a graded row", tops, [{ name: "Chest", base_value: 52, grade: "2 1/2" }], []],
    [
      "a graded row on the row's base",
      tops,
      [{ name: "Chest", value: 52, grade: 2, base_size: "XL" }],
      [],
    ],
    [
      "a graded base outside the labels",
      tops,
      [{ name: "Chest", base_value: 52, grade: 2, base_size: "3XL" }],
      tops,
    ],
    ["a base value without a grade", tops, [{ name: "Chest", base_value: 52 }], tops],
    ["no rows", tops, [], tops],
  ])("%s", (_, labels, poms, missing) => {
    expect(sizesWithoutValues(tops, { sizes: labels, poms: poms as PomRow[] })).toEqual(missing);
  });

  // The question names every size some added row is stored empty on, not only
  // those no row holds; a merge adds only the rows whose codes are new.
  const rows = [
    { code: "A", name: "Chest", values: { S: 20, M: 21 } },
    { code: "Z", name: "Hip", values: { M: 31, XL: 33 } },
  ];
  it.each<[string, string, string[], string[]]>([
    ["replace: each row's empty sizes", "replace", [], ["S", "L", "XL"]],
    ["merge: the rows the pack lacks", "merge", ["A"], ["S", "L"]],
    ["merge: every row new", "merge", ["B"], ["S", "L", "XL"]],
    ["merge: nothing added", "merge", ["A", "Z"], []],
  ])("%s", (_, mode, codes, empty) => {
    const chart = { sizes: ["S", "M", "L", "XL"], poms: rows as unknown as PomRow[] };
    expect(sizesLeftEmpty(["S", "M", "L", "XL"], chart, mode, codes)).toEqual(empty);
  });

  // A row without a code of its own is compared under its letter code by
  // position, as the core stores it; a chart of names only or no rows applies
  // (asking when it leaves sizes empty), one whose added rows hold values only
  // on other sizes is the core's to refuse.
  const pack = ["S", "M"];
  const names = [{ name: "Chest" }, { name: "Hem", code: " " }];
  const elsewhere = [
    { name: "Chest", values: { S: 20 } },
    { name: "Hem", values: { "38": 3 } },
  ];
  it.each<[string, unknown[], string, string[], boolean, string[]]>([
    ["names only, replace", names, "replace", ["A", "B"], false, ["S", "M"]],
    ["names only, merge adding them", names, "merge", ["Z"], false, ["S", "M"]],
    ["names only, merge adding nothing", names, "merge", ["A", "B"], false, []],
    ["uncoded rows held by letter", elsewhere, "merge", ["A", "B"], false, []],
    ["uncoded, the new row elsewhere", elsewhere, "merge", ["A"], true, []],
    ["uncoded, replace", elsewhere, "replace", ["A", "B"], false, ["S", "M"]],
    ["no rows, replace", [], "replace", ["A"], false, ["S", "M"]],
    ["no rows, replace of no POMs", [], "replace", [], false, []],
    ["no rows, merge", [], "merge", ["A"], false, []],
    ["values elsewhere only", [{ name: "X", values: { L: 1 } }], "replace", [], true, []],
  ])("%s", (_, poms, mode, codes, refused, empty) => {
    const chart = { sizes: ["S", "M", "L"], poms: poms as PomRow[] };
    expect(chartRefused(pack, chart, mode, codes)).toBe(refused);
    if (!refused) expect(sizesLeftEmpty(pack, chart, mode, codes)).toEqual(empty);
  });
  it("takes any chart on a pack without sizes", () => {
    const chart = { sizes: ["38"], poms: [{ name: "X", values: { "38": 1 } }] as PomRow[] };
    expect(chartRefused([], chart, "replace", [])).toBe(false);
  });

  it("asks naming the pack's sizes without values, in the words of each mode", () => {
    expect(chartSizesQuestion("Tee block", ["XL", "XXL"], "replace")).toEqual({
      text: "The chart “Tee block” has no values for sizes XL and XXL of this pack — replacing the table with it leaves them empty where its points of measure hold no value, and an empty size blocks a freeze.",
      yes: "Apply the chart",
      no: "Stay",
    });
    expect(chartSizesQuestion("Tee block", ["S", "L", "XXL"], "merge").text).toBe(
      "The chart “Tee block” has no values for sizes S, L and XXL of this pack — the points of measure it adds are left empty there, and an empty size blocks a freeze.",
    );
    expect(chartSizesQuestion("Tee block", ["S"], "replace").text).toContain(
      "no values for size S of this pack — replacing the table with it leaves it empty",
    );
  });
});
