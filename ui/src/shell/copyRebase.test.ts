import { describe, expect, it } from "vitest";
import { freshCopy, holdsEdits, rebase, sameValue, settleCopy, type CopyState } from "./copyRebase";

describe("a copy moved onto a newer stored value", () => {
  it.each([
    ["an untouched copy takes the stored value", { a: "1" }, { a: "1" }, { a: "2" }, { a: "2" }],
    ["an edit stays where the store did not move", { a: "1" }, { a: "x" }, { a: "1" }, { a: "x" }],
    [
      "each field on its own: the edit stays, the rest moves",
      { name: "", aql: "", care: "" },
      { name: "Navy", aql: "II", care: "" },
      { name: "", aql: "", care: "Dry clean only." },
      { name: "Navy", aql: "II", care: "Dry clean only." },
    ],
    ["an edit stays where the store moved too", { a: "1" }, { a: "x" }, { a: "2" }, { a: "x" }],
    [
      "a field the user cleared stays cleared",
      { values: { S: 38, M: 40 } },
      { values: { S: 38 } },
      { values: { S: 38, M: 41 } },
      { values: { S: 38 } },
    ],
    [
      "rows line up by id: each row merges field by field",
      [
        { id: 1, name: "Chest", v: 20 },
        { id: 2, name: "Waist", v: 30 },
      ],
      [
        { id: 1, name: "Chest", v: 20 },
        { id: 2, name: "Waist", v: "31" },
      ],
      [
        { id: 1, name: "Chest", v: 22 },
        { id: 2, name: "Waist", v: 30 },
      ],
      [
        { id: 1, name: "Chest", v: 22 },
        { id: 2, name: "Waist", v: "31" },
      ],
    ],
    [
      "a row added by the user keeps the whole list as typed",
      [{ id: 1, v: 20 }],
      [{ id: 1, v: 20 }, { v: 5 }],
      [{ id: 1, v: 22 }],
      [{ id: 1, v: 20 }, { v: 5 }],
    ],
    [
      "rows the store reordered keep the list as typed",
      [{ id: 1 }, { id: 2, v: 1 }],
      [{ id: 1 }, { id: 2, v: 9 }],
      [{ id: 2, v: 1 }, { id: 1 }],
      [{ id: 1 }, { id: 2, v: 9 }],
    ],
    [
      "a row sent without an id takes the id it was stored under",
      [{ name: "Navy" }],
      [{ name: "Navy " }],
      [{ id: 7, name: "Navy" }],
      [{ id: 7, name: "Navy " }],
    ],
    ["a list of plain values is one value", [1, 2], [1, 3], [1, 4], [1, 3]],
  ])("%s", (_case, base, mine, theirs, merged) => {
    expect(rebase(base, mine, theirs)).toEqual(merged);
  });

  it("reads objects the same whatever the order of their keys", () => {
    expect(sameValue({ a: 1, b: [1, { c: 2 }] }, { b: [1, { c: 2 }], a: 1 })).toBe(true);
    expect(sameValue({ a: 1 }, { a: 1, b: undefined })).toBe(true);
    expect(sameValue({ a: null }, { a: undefined })).toBe(false);
    expect(sameValue([1, 2], [2, 1])).toBe(false);
  });
});

// One copy through renders: `stored` is what the pack gives each time.
function through<T>(first: T, steps: ((state: CopyState<T>) => [CopyState<T>, T])[]) {
  let state = freshCopy("pack:1", first);
  let stored = first;
  for (const move of steps) {
    [state, stored] = move(state);
    state = settleCopy(state, "pack:1", stored);
  }
  return { copy: state.copy, edited: holdsEdits(state, stored) };
}
const typed =
  <T>(change: Partial<T>, stored: T) =>
  (state: CopyState<T>): [CopyState<T>, T] => [
    { ...state, copy: { ...state.copy, ...change } },
    stored,
  ];
const stores =
  <T>(stored: T) =>
  (state: CopyState<T>): [CopyState<T>, T] => [state, stored];
// The copy's own save of `sent` answered with `stored`.
const answered =
  <T>(sent: T, stored: T) =>
  (state: CopyState<T>): [CopyState<T>, T] => [{ ...state, sent: { copy: sent } }, stored];

describe("a synced copy between renders", () => {
  const form = { aql_level: "", aql_major: "" };
  it.each([
    [
      "another editor's save keeps an unsaved edit, still unsaved",
      [typed({ aql_level: "II" }, form), stores({ ...form, aql_major: "2.5" })],
      { aql_level: "II", aql_major: "2.5" },
      true,
    ],
    [
      "its own save shows what was stored for what it sent",
      [
        typed({ aql_major: " 2.50 " }, form),
        answered({ ...form, aql_major: " 2.50 " }, { ...form, aql_major: "2.5" }),
      ],
      { aql_level: "", aql_major: "2.5" },
      false,
    ],
    [
      "a key typed while its save ran stays, unsaved",
      [
        typed({ aql_major: "2.5" }, form),
        typed({ aql_level: "II" }, form),
        answered({ ...form, aql_major: "2.5" }, { ...form, aql_major: "2.5" }),
      ],
      { aql_level: "II", aql_major: "2.5" },
      true,
    ],
    [
      "the reply landing a render before the copy hears of its save ends the same",
      [
        typed({ aql_major: "2.5" }, form),
        typed({ aql_level: "II" }, form),
        stores({ ...form, aql_major: "2.5" }),
        answered({ ...form, aql_major: "2.5" }, { ...form, aql_major: "2.5" }),
      ],
      { aql_level: "II", aql_major: "2.5" },
      true,
    ],
  ])("%s", (_case, steps, copy, edited) => {
    expect(through(form, steps)).toEqual({ copy, edited });
  });

  it("is made again under another sync key, its edits gone", () => {
    let state = freshCopy("pack:1:v1", form);
    state = { ...state, copy: { ...form, aql_level: "II" } };
    const next = settleCopy(state, "pack:1:v2", { ...form, aql_major: "4.0" });
    expect(next.copy).toEqual({ aql_level: "", aql_major: "4.0" });
    expect(holdsEdits(next, next.base)).toBe(false);
  });
});
