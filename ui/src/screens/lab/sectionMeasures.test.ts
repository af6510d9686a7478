import { describe, expect, it } from "vitest";
import type { ArtworkPlacement, ConstructionOp } from "../../api/replies";
import { constructionSaveBody } from "./ConstructionSection";
import { chartSizesQuestion, sizesWithoutValues } from "./MeasurementsSection";
import { artworkBody } from "./sectionBodies";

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

describe("a size chart that shares only some of the pack's sizes", () => {
  const chart = (sizes: string[]) => ({ sizes });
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

  it("asks naming the pack's sizes without values, in the words of each mode", () => {
    expect(chartSizesQuestion("Tee block", ["XL", "XXL"], "replace")).toEqual({
      text: "The chart “Tee block” has no values for sizes XL and XXL of this pack — replacing the table with it leaves them empty on every point of measure, and an empty size blocks a freeze.",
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
