// The R&D Lab's season review with its decision per style and the carry into
// the next season, the experiment log, and the swatch match history.
import { buildFormQuery, get, postAs, putAs, seg, type Actor, type Id } from "./client";

export interface StyleRef {
  id: number;
  code: string;
  name: string;
}

export interface SeasonRef {
  id: number;
  name: string;
}

export type DecisionWord = "undecided" | "carry_over" | "drop" | "rework";

export interface RndDecision {
  id: number;
  style_id: number;
  from_season_id: number;
  decision: string;
  decision_label: string;
  target_season_id: number | null;
  carried_style_id: number | null;
  note: string | null;
  decided_by_user_id: number | null;
  decided_by: string | null;
  decided_at: string;
  updated_at: string;
  style: StyleRef | null;
  from_season: SeasonRef | null;
  target_season: SeasonRef | null;
  carried_style: (StyleRef & { season_id: number }) | null;
}

// The six figures of a style, a category and the season.
export interface ReviewFigures {
  received: number;
  sold: number;
  returned_resellable: number;
  returned_damaged: number;
  on_hand: number;
  revenue_minor: number;
}

export interface StyleReview extends ReviewFigures {
  style_id: number;
  style_code: string;
  style_name: string;
  category_id: number | null;
  category_name: string;
  price_minor: number | null;
  sell_through_pct: number | null;
  days_to_70pct: number | null;
  planned_sell_through_bps: number | null;
  decision: RndDecision | null;
}

export interface CategoryReview extends ReviewFigures {
  category_id: number | null;
  category_name: string;
}

export interface SeasonReview {
  season: {
    id: number;
    kind: string | null;
    name: string;
    showroom_date: string | null;
    status: string;
  };
  decision_progress: { decided: number; styles_in_scope: number };
  totals: ReviewFigures;
  styles: StyleReview[];
  categories: CategoryReview[];
}

export interface NewDecision {
  style_id: number;
  from_season_id: number;
  decision: DecisionWord;
  target_season_id?: number;
  note?: string;
}

export interface Experiment {
  id: number;
  title: string;
  hypothesis: string | null;
  season_id: number | null;
  style_id: number | null;
  status: string;
  outcome: string | null;
  created_by_user_id: number | null;
  created_at: string;
  updated_at: string;
}

export interface ExperimentEntry extends Experiment {
  season: SeasonRef | null;
  style: StyleRef | null;
}

export interface NewExperiment {
  title: string;
  hypothesis?: string;
  season_id?: number;
  style_id?: number;
}

export interface AssetSummary {
  id: number;
  kind: string;
  path: string;
  original_name: string | null;
}

export interface Swatch {
  asset: AssetSummary;
  // Where the swatch is used: a colourway of a pack, a style's own file, or
  // the workspace's library.
  context:
    | { type: "colourway"; colourway_name: string; style: StyleRef }
    | ({ type: "style" } & StyleRef)
    | { type: "library" };
  label: string;
}

export interface MatchResult {
  // The asset when it exists and its file lies in the generations folder.
  asset: AssetSummary | null;
  asset_id: number | null;
  // As the engine wrote it: a number, or whatever else it put there.
  score: unknown;
}

export interface MatchRequest {
  id: number;
  swatch_asset_id: number;
  job_id: number | null;
  created_by_user_id: number | null;
  created_at: string;
  gen_state: string | null;
  // The core's {code, message}, or what a failed engine wrote in its place.
  gen_error: { code?: unknown; message?: unknown } | string | null;
  results: MatchResult[] | null;
  swatch: Swatch | null;
}

export const rndReview = (seasonId: Id) =>
  get<{ review: SeasonReview }>(`/rnd/review${buildFormQuery({ season_id: seasonId })}`);
export const upsertRndDecision = (body: NewDecision, actor: Actor) =>
  putAs<{ decision: RndDecision }>(actor, "/rnd/decisions", body);
export const carryRndDecision = (id: Id, actor: Actor) =>
  postAs<{ decision: RndDecision; already_carried: boolean; created: boolean }>(
    actor,
    `/rnd/decisions/${seg(id)}/carry`,
  );
export const rndExperiments = () => get<{ experiments: ExperimentEntry[] }>("/rnd/experiments");
export const createRndExperiment = (body: NewExperiment, actor: Actor) =>
  postAs<{ experiment: Experiment }>(actor, "/rnd/experiments", body);
export const updateRndExperiment = (
  id: Id,
  body: { status: string; outcome: string },
  actor: Actor,
) => putAs<{ experiment: Experiment }>(actor, `/rnd/experiments/${seg(id)}`, body);
export const rndSwatches = () => get<{ swatches: Swatch[] }>("/rnd/swatches");
export const rndMatchRequests = () =>
  get<{ match_requests: MatchRequest[] }>("/rnd/match-requests");
