// The season review's words and figures as the R&D Lab shows them, with the
// rules of a decision's editor and the texts of a carry's outcome.
import type { Choice } from "../../shell/fields";
import type { DecisionWord, NewDecision, RndDecision, StyleReview } from "../../api/rndReview";

export const DECISION_CHOICES: readonly (readonly [DecisionWord, string])[] = [
  ["undecided", "Undecided"],
  ["carry_over", "Carry over"],
  ["drop", "Drop"],
  ["rework", "Rework"],
];

// Carry over and rework name the season the style goes on in; the others do not.
export const carries = (decision: string) => decision === "carry_over" || decision === "rework";

export const DASH = "—";

export function daysText(days: number | null): string {
  return typeof days === "number" ? String(days) : DASH;
}

// Basis points as a percentage with one decimal, worked in whole tenths so
// 6255 gives 62.6 and no binary fraction rounds it down.
export function plannedText(bps: number | null): string {
  if (typeof bps !== "number" || !Number.isFinite(bps)) return DASH;
  const tenths = Math.round(Math.abs(bps) / 10);
  const sign = bps < 0 && tenths !== 0 ? "-" : "";
  return `${sign}${Math.floor(tenths / 10)}.${tenths % 10}% (cost sheet)`;
}

export function returnedCount(figures: {
  returned_resellable: number;
  returned_damaged: number;
}): number {
  return figures.returned_resellable + figures.returned_damaged;
}

// What a style's decision row shows before it is touched: the saved call.
export interface DecisionEditor {
  decision: DecisionWord;
  target: string;
  note: string;
}

export function savedEditor(decision: RndDecision | null): DecisionEditor {
  const saved = DECISION_CHOICES.find(([value]) => value === decision?.decision);
  return {
    decision: saved ? saved[0] : "undecided",
    target: decision?.target_season_id == null ? "" : String(decision.target_season_id),
    note: decision?.note ?? "",
  };
}

export const MISSING_TARGET =
  "Pick the season this style carries into — a carry-over or rework decision names its target season.";

// The body a "Save decision" sends, or the refusal that sends nothing: a
// carry without its target. The target goes only with the decisions that carry.
export function decisionBody(
  style: StyleReview,
  fromSeasonId: number,
  editor: DecisionEditor,
): { ok: true; body: NewDecision } | { ok: false; error: string } {
  const body: NewDecision = {
    style_id: style.style_id,
    from_season_id: fromSeasonId,
    decision: editor.decision,
  };
  if (carries(editor.decision)) {
    if (editor.target === "") return { ok: false, error: MISSING_TARGET };
    body.target_season_id = Number(editor.target);
  }
  const note = editor.note.trim();
  if (note !== "") body.note = note;
  return { ok: true, body };
}

// The decision tag: its label, and where the style went once carried.
export function decisionTag(decision: RndDecision): string {
  if (!decision.carried_style) return decision.decision_label;
  const season = decision.target_season?.name ?? "target season";
  return `${decision.decision_label} → ${decision.carried_style.code} in ${season}`;
}

export function carryStatus(
  styleCode: string,
  reply: { already_carried: boolean; created: boolean },
  targetName: string | null | undefined,
): string {
  const season = targetName ?? "the target season";
  if (reply.already_carried) {
    return `${styleCode} is already carried into ${season} — nothing was duplicated.`;
  }
  if (reply.created) {
    return `${styleCode} created in ${season} — Studio, the Tech Pack Lab and Costing pick it up from there.`;
  }
  return `${styleCode} linked to the style already in ${season} — no duplicate created.`;
}

// The seasons a style may carry into: every one but the season under review.
export function targetChoices(
  seasons: readonly { id: number | string; name: string }[],
  underReview: number,
): Choice[] {
  return seasons
    .filter((season) => String(season.id) !== String(underReview))
    .map((season) => [String(season.id), season.name] as const);
}
