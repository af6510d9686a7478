import { describe, expect, it } from "vitest";
import { balanceMix, countryList, findTopCategory, seasonKind } from "./OnboardingWizard";
import { parseShare, parseUnitTarget, settlePlannerChoice } from "./SeasonPlannerScreen";
import {
  cellsWithoutNumber,
  chartAccess,
  newChartBody,
  ratiosForSave,
  rowsForSave,
  splitSizes,
  withCell,
  type PomRow,
} from "./SizeChartsScreen";

describe("onboarding", () => {
  it("lists the 193 countries once each, in order", () => {
    expect(countryList).toHaveLength(193);
    expect(new Set(countryList).size).toBe(193);
    expect([countryList[0], countryList[13], countryList[192]]).toEqual([
      "Afghanistan",
      "Bangladesh",
      "Zimbabwe",
    ]);
  });
  it.each([
    [
      { men: 50, women: 30, kids: 30 },
      { men: 40, women: 30, kids: 30 },
    ],
    [
      { men: 100, women: 100, kids: 100 },
      { men: 0, women: 100, kids: 100 },
    ],
    [
      { men: 0, women: 100, kids: 100 },
      { men: 0, women: 0, kids: 100 },
    ],
    [
      { men: 10, women: 20, kids: 20 },
      { men: 10, women: 70, kids: 20 },
    ],
  ])("balances %j to %j", (mix, expected) => expect(balanceMix(mix)).toEqual(expected));
  it("takes the first word as the season kind", () => {
    expect(seasonKind("Eid 2027")).toBe("Eid");
    expect(seasonKind("Winter")).toBe("Winter");
    expect(seasonKind(" leading")).toBe("Season");
  });
  it("matches only top-level categories by their lower-cased start", () => {
    const categories = [
      { id: 1, name: "Menswear basics", parent_id: 9 },
      { id: 2, name: "MEN'S", parent_id: null },
      { id: 3, name: "Women's" },
    ];
    expect(findTopCategory(categories, "men")?.id).toBe(2);
    expect(findTopCategory(categories, "women")?.id).toBe(3);
    expect(findTopCategory(categories, "kid")).toBeUndefined();
  });
});

describe("season planner", () => {
  it("reads shares and unit targets", () => {
    expect(parseShare("")).toBe(0);
    expect(parseShare("12.5")).toBe(12.5);
    expect(parseShare("150")).toBeNull();
    expect(parseShare("-1")).toBeNull();
    expect(parseShare("abc")).toBeNull();
    expect(parseUnitTarget("")).toBeNull();
    expect(parseUnitTarget("120000")).toBe(120000);
    expect(parseUnitTarget("lots")).toBeUndefined();
    expect(parseUnitTarget("-5")).toBeUndefined();
    // A number field whose text is no number reports "" and badInput.
    expect(parseShare("", true)).toBeNull();
    expect(parseUnitTarget("", true)).toBeUndefined();
  });
  it.each(["0x10", "1e3", "0b1", "Infinity", ".5", "5."])(
    "refuses %j as a share and as a unit target",
    (text) => {
      expect(parseShare(text)).toBeNull();
      expect(parseUnitTarget(text)).toBeUndefined();
    },
  );
  it("reads plain decimals with a sign and blanks around them", () => {
    expect(parseShare(" +12.50 ")).toBe(12.5);
    expect(parseUnitTarget("007")).toBe(7);
    expect(parseUnitTarget("-0.5")).toBeUndefined();
  });
  it("keeps a listed choice, else the first active, else the first season", () => {
    const list = [
      { id: 1, name: "A", status: "archived" },
      { id: 2, name: "B", status: "active" },
    ];
    expect(settlePlannerChoice(list, 1)).toBe(1);
    expect(settlePlannerChoice(list, 7)).toBe(2);
    expect(settlePlannerChoice([list[0]], null)).toBe(1);
    expect(settlePlannerChoice([], 3)).toBeNull();
  });
});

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
