import { describe, expect, it } from "vitest";
import {
  moneyField,
  amountText,
  formatMoney,
  PIECE_BOUND,
  readAmount,
  readScaled,
  unscaledText,
  wholeField,
  countField,
  UNREAD_NUMBER,
} from "./money";

describe("money entry", () => {
  it.each([
    ["12", 1200],
    ["12.5", 1250],
    ["12.50", 1250],
    ["1,234.56", 123456],
    ["", null],
    ["   ", null],
    ["-1", -100],
    ["abc", "invalid"],
    [" 7 ", 700],
    [".5", 50],
    ["12.345", 1235],
    ["12.344", 1234],
    ["-12.345", -1235],
    ["1.005", 101],
    ["0.004", 0],
    ["1,5", "invalid"],
    ["12,34.5", "invalid"],
    ["1e3", "invalid"],
    ["0x10", "invalid"],
    ["Infinity", "invalid"],
    ["12.3.4", "invalid"],
    ["-", "invalid"],
  ] as const)("%j reads as %j minor units", (typed, expected) => {
    const reading = readAmount(typed);
    expect(reading.ok ? reading.value : "invalid").toBe(expected);
  });

  it("scales factors and percentages by their places", () => {
    expect(readScaled("1.5", 4)).toEqual({ ok: true, value: 15000 });
    expect(readScaled("1.0005", 4)).toEqual({ ok: true, value: 10005 });
    expect(readScaled("72.5", 2)).toEqual({ ok: true, value: 7250 });
  });

  it.each([
    [1250, 2, "12.5"],
    [123456, 2, "1234.56"],
    [1200, 2, "12"],
    [5, 2, "0.05"],
    [-5, 2, "-0.05"],
    [0, 2, "0"],
    [15000, 4, "1.5"],
    [null, 2, ""],
  ] as const)("%j with %d places shows %j, and reads back", (stored, places, shown) => {
    expect(unscaledText(stored, places)).toBe(shown);
    if (stored !== null) expect(readScaled(shown, places)).toEqual({ ok: true, value: stored });
  });
});

// The one reader of every money field: what it reads, and what stops a save
// (where the earlier readers sent none, or a number through a binary fraction).
describe("a money field", () => {
  it.each([
    ["45000", 4500000],
    ["12.5", 1250],
    ["12.345", 1235],
    ["0.125", 13],
    ["1.005", 101],
    ["-1.005", -101],
    ["2.675", 268],
    ["1,234.56", 123456],
    ["5.", 500],
    [" 12 ", 1200],
    ["", null],
    ["   ", null],
  ] as const)("%j reads as %j", (typed, expected) =>
    expect(moneyField(typed, "Price")).toBe(expected),
  );

  // The core's money bound, ±10^15 minor units: the largest amount kept reads, one
  // minor unit more stops the save (sent, it would pass 64 bits or be ignored).
  it.each([
    ["10000000000000", 1_000_000_000_000_000],
    ["-10,000,000,000,000.00", -1_000_000_000_000_000],
    ["9999999999999.994", 999_999_999_999_999],
  ] as const)("%j, at the bound, reads as %j", (typed, expected) =>
    expect(moneyField(typed, "Price")).toBe(expected),
  );
  it.each([
    "200000000000000000",
    "10000000000000.01",
    "-10000000000000.005",
    "99999999999999999999",
  ])("%j, beyond the bound, stops the save naming the field", (typed) =>
    expect(() => moneyField(typed, "Unit price on line 1")).toThrow(
      `Unit price on line 1 is too large to keep: ${typed}`,
    ),
  );

  it.each(["1e3", "2.5e2", "12,5", "৳1800", "1800 BDT", "0x10", "Infinity", "abc", "1.2.3", "."])(
    "%j stops the save, naming the field",
    (typed) =>
      expect(() => moneyField(typed, "Agreed cost /pc")).toThrow(
        `Agreed cost /pc is not a number: ${typed.trim()}`,
      ),
  );

  it.each([
    [1250, "12.5"],
    [1, "0.01"],
    [null, ""],
  ] as const)("%j is typed back as %j", (minor, shown) => expect(amountText(minor)).toBe(shown));
});

describe("a whole-number field", () => {
  // Counts, volumes and targets: at most 10^15 either way, pieces in one row
  // at most 10^9, as the core keeps them; a fraction is no whole number.
  it.each([
    ["120000", undefined, 120000],
    ["1,200", undefined, 1200],
    ["12.0", undefined, 12],
    ["-3", undefined, -3],
    [" ", undefined, null],
    ["1000000000000000", undefined, 1_000_000_000_000_000],
    ["-1,000,000,000,000,000", undefined, -1_000_000_000_000_000],
    ["1000000000", PIECE_BOUND, 1_000_000_000],
  ] as const)("%j (bound %j) reads as %j", (typed, bound, expected) =>
    expect(wholeField(typed, "Pieces", bound)).toBe(expected),
  );
  it.each([
    ["1000000000000001", undefined, "Pieces is too large to keep: 1000000000000001"],
    ["100000000000000000000", undefined, "Pieces is too large to keep: 100000000000000000000"],
    ["-1000000000000001", undefined, "Pieces is too large to keep: -1000000000000001"],
    ["1000000001", PIECE_BOUND, "Pieces is too large to keep: 1000000001"],
    ["12.5", undefined, "Pieces is not a whole number: 12.5"],
    ["1e3", undefined, "Pieces is not a number: 1e3"],
    ["many", PIECE_BOUND, "Pieces is not a number: many"],
  ] as const)("%j (bound %j) stops the save: %s", (typed, bound, problem) =>
    expect(() => wholeField(typed, "Pieces", bound)).toThrow(problem),
  );
});

describe("a count or volume field", () => {
  // A blank stays blank; whatever the whole-number reader refuses, and any
  // number below zero, stops the save naming the field: never 0, never left out.
  it.each([
    ["48", 48],
    ["0", 0],
    ["-0", 0],
    ["", null],
  ] as const)("%j reads as %j", (typed, expected) =>
    expect(countField(typed, "Pieces per carton", PIECE_BOUND)).toBe(expected),
  );
  it.each([
    [UNREAD_NUMBER, "Pieces per carton is not a number"],
    ["1e3", "Pieces per carton is not a number: 1e3"],
    ["48e", "Pieces per carton is not a number: 48e"],
    ["-3", "Pieces per carton cannot be negative: -3"],
    ["-1,000", "Pieces per carton cannot be negative: -1,000"],
    ["2.5", "Pieces per carton is not a whole number: 2.5"],
    ["-1000000001", "Pieces per carton is too large to keep: -1000000001"],
  ] as const)("%j stops the save: %s", (typed, problem) =>
    expect(() => countField(typed, "Pieces per carton", PIECE_BOUND)).toThrow(problem),
  );
  it("names a box the browser could not read without its text, in every reader", () => {
    expect(() => wholeField(UNREAD_NUMBER, "Op")).toThrow(/^Op is not a number$/);
    expect(() => moneyField(UNREAD_NUMBER, "Salary")).toThrow(/^Salary is not a number$/);
    expect(readAmount(UNREAD_NUMBER)).toEqual({ ok: false });
  });
});

describe("printing money", () => {
  it.each([
    [12345678, "BDT", "always", "123,456.78 BDT"],
    [-50, null, "always", "-0.50"],
    [null, "BDT", "always", "—"],
    [undefined, undefined, "always", "—"],
    [Number.NaN, "BDT", "always", "—"],
    [0, "BDT", "always", "0.00 BDT"],
    [250000, null, "when-any", "2,500"],
    [250050, null, "when-any", "2,500.5"],
    [250055, null, "when-any", "2,500.55"],
    [-5, "USD", "when-any", "-0.05 USD"],
    [100000000000001, "BDT", "always", "1,000,000,000,000.01 BDT"],
  ] as const)("%j %j (%s cents) prints %j", (minor, currency, cents, shown) =>
    expect(formatMoney(minor, currency, cents)).toBe(shown),
  );
});
