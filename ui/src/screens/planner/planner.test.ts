import { describe, expect, it } from "vitest";
import { ApiError } from "../../api/transport";
import { UNREAD_NUMBER } from "../../api/money";
import {
  mixChanges,
  parseShare,
  parseUnitTarget,
  settlePlannerChoice,
  styleRefusal,
} from "./seasonPlannerModel";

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
    // A number box whose text the browser could not read holds UNREAD_NUMBER.
    expect(parseShare(UNREAD_NUMBER)).toBeNull();
    expect(parseUnitTarget(UNREAD_NUMBER)).toBeUndefined();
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
  it("reads every share of the mix before any is sent", () => {
    const mix = [
      { id: 1, name: "Men's", share_pct: 60 },
      { id: 2, name: "Women's", share_pct: 30 },
      { id: 3, name: "Kids", share_pct: 10 },
    ];
    expect(mixChanges(mix, { 1: "70", 2: "30", 3: "0" })).toEqual({
      changes: [
        { id: 1, share_pct: 70 },
        { id: 3, share_pct: 0 },
      ],
    });
    for (const kids of [UNREAD_NUMBER, "150", "1e3"])
      expect(mixChanges(mix, { 1: "70", 2: "30", 3: kids })).toEqual({
        problem: "Share for Kids must be between 0 and 100.",
      });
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

describe("a new style's refusal", () => {
  const unique =
    "conflicts with existing data: UNIQUE constraint failed: styles.season_id, styles.code";
  it.each([
    [
      new ApiError("conflict", unique),
      unique,
      "This season already has a style with the code “EP-01” — give the new style a code of its own.",
    ],
    [
      new ApiError("validation", "missing or empty field: name"),
      "missing or empty field: name",
      "missing or empty field: name",
    ],
    [
      new ApiError("busy", "the workspace is busy"),
      "the workspace is busy",
      "the workspace is busy",
    ],
  ])(
    "%#: a duplicate code in the planner's words, anything else as the core said",
    (failure, message, said) => {
      expect(styleRefusal("EP-01")(message, failure)).toBe(said);
    },
  );
});
