import { describe, expect, it } from "vitest";
import type { TrendPack } from "../../api/rnd";
import type { Style } from "../../api/replies";
import {
  linkChoices,
  packDetails,
  seasonIdOf,
  slotLetter,
  takaAtLeastZero,
  trendSourceTag,
} from "./rndModel";

describe("typed taka as minor units", () => {
  it.each([
    ["12.5", 1250],
    ["12.345", 1235],
    // 1234.5 minor units go up to the next whole one.
    ["1234.5", 123450],
    ["12.344", 1234],
    ["12.355", 1236],
    // A binary fraction would read 1.005 × 100 as 100.49…
    ["1.005", 101],
    ["0.005", 1],
    ["0", 0],
    [" 99 ", 9900],
    ["1,250.5", 125050],
    ["", null],
    ["   ", null],
    ["abc", null],
    ["12.3.4", null],
    ["1e3", null],
    ["Infinity", null],
    ["NaN", null],
    ["-1", null],
    ["-0.01", null],
  ])("%j sends %j", (text, minor) => {
    expect(takaAtLeastZero(text)).toBe(minor);
  });
});

describe("labels", () => {
  it("letters the four competitor slots A to D", () => {
    expect([1, 2, 3, 4].map(slotLetter)).toEqual(["A", "B", "C", "D"]);
  });

  it.each([
    [{ source: "pack", pack_label: "SS27 <b>linen</b>" }, "From SS27 <b>linen</b>"],
    [{ source: "pack", pack_label: null }, "From a Trend Pack"],
    [{ source: "spotted", pack_label: null }, "Spotted by you"],
  ])("tags a trend %j as %j", (trend, tag) => {
    expect(trendSourceTag(trend)).toBe(tag);
  });

  const pack: TrendPack = {
    id: 1,
    label: "SS27",
    period_label: "Spring 2027",
    source_file: "ss27.json",
    content_hash: "",
    trend_count: 3,
    imported_by_user_id: null,
    created_at: "2026-12-27 10:11:12",
  };
  it.each([
    [pack, " — Spring 2027 · 3 trends at import · from ss27.json · 2026-12-27"],
    [
      { ...pack, period_label: null, source_file: null, trend_count: 1 },
      " · 1 trends at import · 2026-12-27",
    ],
  ])("writes a pack's line after its label", (entry, line) => {
    expect(packDetails(entry)).toBe(line);
  });
});

describe("the styles an item may be linked to", () => {
  const style = (id: number, code: string) =>
    ({ id, code, name: `Style ${code}`, season_id: 1 }) as Style;
  const season = [style(1, "EP-01"), style(2, "EK-02")];

  it.each([
    ["an unlinked item", null, ["EP-01", "EK-02"]],
    [
      "an item linked in the season",
      { id: 2, code: "EK-02", name: "Style EK-02" },
      ["EP-01", "EK-02"],
    ],
    [
      "an item linked in another season",
      { id: 9, code: "OLD-9", name: "Old" },
      ["EP-01", "EK-02", "OLD-9"],
    ],
  ])("offers the season's styles for %s", (_what, linked, codes) => {
    const choices = linkChoices(season, { style: linked });
    expect(choices.map(([, label]) => label.split(" — ")[0])).toEqual(codes);
  });

  it("names a style by code and name, valued by its id", () => {
    expect(linkChoices([], { style: { id: 9, code: "OLD-9", name: "Old" } })).toEqual([
      ["9", "OLD-9 — Old"],
    ]);
  });
});

describe("season ids", () => {
  it.each([
    [4, 4],
    ["4", 4],
    ["", null],
    [null, null],
    ["demo-eid-2027", null],
    ["4.5", null],
  ])("reads %j as %j", (id, wanted) => {
    expect(seasonIdOf(id)).toBe(wanted);
  });
});
