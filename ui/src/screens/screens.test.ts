import { describe, expect, it } from "vitest";
import { balanceMix, countryList, findTopCategory, seasonKind } from "./OnboardingWizard";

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
