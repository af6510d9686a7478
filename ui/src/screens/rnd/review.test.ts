import { describe, expect, it } from "vitest";
import type { MatchRequest, MatchResult, RndDecision, StyleReview } from "../../api/rndReview";
import { matchError, matchStateTag, resultName, scoreText } from "./matchModel";
import {
  carryStatus,
  daysText,
  decisionBody,
  decisionTag,
  plannedText,
  returnedCount,
  savedEditor,
  targetChoices,
} from "./reviewModel";

const decision = (fields: Partial<RndDecision>): RndDecision => ({
  id: 4,
  style_id: 5,
  from_season_id: 1,
  decision: "carry_over",
  decision_label: "Carry over",
  target_season_id: 2,
  carried_style_id: null,
  note: null,
  decided_by_user_id: null,
  decided_by: null,
  decided_at: "",
  updated_at: "",
  style: null,
  from_season: null,
  target_season: { id: 2, name: "Winter 2027" },
  carried_style: null,
  ...fields,
});

const style = { style_id: 5, style_code: "EP-01" } as StyleReview;

describe("the review's figures", () => {
  it.each([
    [6250, "62.5% (cost sheet)"],
    [7000, "70.0% (cost sheet)"],
    [6255, "62.6% (cost sheet)"],
    [5, "0.1% (cost sheet)"],
    [0, "0.0% (cost sheet)"],
    [null, "—"],
  ])("planned %s bps reads %s", (bps, text) => {
    expect(plannedText(bps)).toBe(text);
  });

  it.each([
    [12, "12"],
    [0, "0"],
    [null, "—"],
  ])("days to 70%% sold %s reads %s", (days, text) => {
    expect(daysText(days)).toBe(text);
  });

  it("counts resellable and damaged returns together", () => {
    expect(returnedCount({ returned_resellable: 3, returned_damaged: 1 })).toBe(4);
  });
});

describe("a style's decision", () => {
  it.each([
    ["no decision", null, { decision: "undecided", target: "", note: "" }],
    [
      "a saved carry",
      decision({ note: "sold out by week two" }),
      { decision: "carry_over", target: "2", note: "sold out by week two" },
    ],
    [
      "a drop",
      decision({ decision: "drop", target_season_id: null }),
      { decision: "drop", target: "", note: "" },
    ],
  ])("untouched, the editor shows %s", (_name, saved, editor) => {
    expect(savedEditor(saved)).toEqual(editor);
  });

  it.each([
    [
      "a carry without a target is refused",
      { decision: "carry_over", target: "", note: "x" },
      { ok: false, error: expect.stringMatching(/^Pick the season this style carries into/) },
    ],
    [
      "a rework without a target is refused",
      { decision: "rework", target: "", note: "" },
      { ok: false, error: expect.stringMatching(/^Pick the season/) },
    ],
    [
      "a carry names its target as a number and its note trimmed",
      { decision: "carry_over", target: "2", note: "  best seller " },
      {
        ok: true,
        body: {
          style_id: 5,
          from_season_id: 1,
          decision: "carry_over",
          target_season_id: 2,
          note: "best seller",
        },
      },
    ],
    [
      "a drop sends no target even when one was picked before",
      { decision: "drop", target: "2", note: "   " },
      { ok: true, body: { style_id: 5, from_season_id: 1, decision: "drop" } },
    ],
  ] as const)("%s", (_name, editor, outcome) => {
    expect(decisionBody(style, 1, editor)).toEqual(outcome);
  });

  it.each([
    ["not carried", decision({}), "Carry over"],
    [
      "carried",
      decision({ carried_style: { id: 9, code: "EP-01", name: "Eid Panjabi", season_id: 2 } }),
      "Carry over → EP-01 in Winter 2027",
    ],
    [
      "carried into a season without a name",
      decision({
        target_season: null,
        carried_style: { id: 9, code: "EP-01", name: "", season_id: 2 },
      }),
      "Carry over → EP-01 in target season",
    ],
  ])("the tag of a decision %s", (_name, saved, tag) => {
    expect(decisionTag(saved)).toBe(tag);
  });

  it.each([
    [
      { already_carried: true, created: false },
      "Winter 2027",
      "EP-01 is already carried into Winter 2027 — nothing was duplicated.",
    ],
    [
      { already_carried: false, created: true },
      "Winter 2027",
      "EP-01 created in Winter 2027 — Studio, the Tech Pack Lab and Costing pick it up from there.",
    ],
    [
      { already_carried: false, created: false },
      null,
      "EP-01 linked to the style already in the target season — no duplicate created.",
    ],
  ])("a carry answering %o says so", (reply, season, text) => {
    expect(carryStatus("EP-01", reply, season)).toBe(text);
  });

  it("never offers the season under review as the target", () => {
    const seasons = [
      { id: 1, name: "Eid 2027" },
      { id: 2, name: "Winter 2027" },
      { id: 3, name: "Eid 2028" },
    ];
    expect(targetChoices(seasons, 1)).toEqual([
      ["2", "Winter 2027"],
      ["3", "Eid 2028"],
    ]);
  });
});

describe("the match history", () => {
  it.each([
    ["done", "MATCHED"],
    ["failed", "NO RESULT"],
    ["running", "RUNNING"],
    ["queued", "QUEUED"],
    ["cancelled", "QUEUED"],
    [null, "QUEUED"],
  ])("state %s is tagged %s", (state, tag) => {
    expect(matchStateTag(state)).toBe(tag);
  });

  const asset = {
    id: 2,
    kind: "design_render",
    path: "/g/render.png",
    original_name: "render.png",
  };
  it.each([
    [{ asset, asset_id: 2, score: 0.8 }, "render.png — score 0.80"],
    [
      { asset: { ...asset, original_name: null }, asset_id: 2, score: 0.936 },
      "/g/render.png — score 0.94",
    ],
    [{ asset: null, asset_id: 999, score: "high" }, "Asset #999"],
  ] as [MatchResult, string][])("a result reads %#", (result, text) => {
    expect(resultName(result) + scoreText(result.score)).toBe(text);
  });

  it.each([
    [
      { code: "engine_error", message: "out of memory" },
      { code: "engine_error", message: "out of memory" },
    ],
    ["a bare text", { code: "engine_error", message: "a bare text" }],
    [{ message: "no code" }, { code: "engine_error", message: "no code" }],
    [null, null],
  ] as [MatchRequest["gen_error"], unknown][])("an engine error %o shows as %o", (error, shown) => {
    expect(matchError(error)).toEqual(shown);
  });
});
