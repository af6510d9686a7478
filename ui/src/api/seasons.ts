// Seasons, the range planner, categories, styles, size charts and the studio board.
import type * as R from "./replies";
import type { SeasonRecord } from "./replies";
import {
  buildQuery,
  del,
  get,
  optionalParam,
  post,
  postAs,
  put,
  putAs,
  seg,
  type Actor,
  type Filters,
  type Id,
} from "./client";

// A new season: its name and what the screen knows of it (the demo list's fields too).
export type NewSeason = Partial<SeasonRecord> & { name: string };
export const seasons = () => get<R.SeasonsReply>("/seasons");
export const createSeason = (body: NewSeason) => post<SeasonRecord>("/seasons", body);
export const closeSeason = (id: Id) => post<SeasonRecord>(`/seasons/${seg(id)}/close`);
export const updateSeason = (
  id: Id,
  body: { showroom_date: string | null; target_market: string | null; unit_target: number | null },
) => put<SeasonRecord>(`/seasons/${seg(id)}`, body);

export const seasonPlan = (season: Id) => get<R.PlanReply>(`/planner/plan?season=${season}`);
export const normalizeMix = () => post<R.CategoriesReply>("/planner/normalize", {});
export const categories = () => get<R.CategoriesReply>("/categories");
export const createCategory = (body: { name: string; parent_id?: number | null }) =>
  post<R.Category>("/categories", body);
export const updateCategory = (id: Id, body: { share_pct: number }) =>
  put<R.Category>(`/categories/${seg(id)}`, body);
export const archiveCategory = (id: Id) => post<R.Category>(`/categories/${seg(id)}/archive`, {});

export const styles = (season: Id) => get<R.StylesReply>(`/styles?season=${season}`);
export const createStyle = (body: {
  season_id: Id | null;
  code: string;
  name: string;
  category_id?: number | null;
}) => post<R.Style>("/styles", body);

// A chart's fields; an update sends those it changes.
export interface SizeChartBody {
  name?: string;
  unit?: string;
  sizes?: string[];
  guide_name?: string | null;
  poms?: R.PomRow[];
  ratios?: Record<string, number>;
  archived?: boolean;
}
export const sizeCharts = (filters: Filters = {}) =>
  get<R.SizeChartsReply>(`/size-charts${buildQuery(filters)}`);
export const createSizeChart = (body: SizeChartBody, actor: Actor) =>
  postAs<R.SizeChart>(actor, "/size-charts", body);
export const updateSizeChart = (id: Id, body: SizeChartBody, actor: Actor) =>
  putAs<R.SizeChart>(actor, `/size-charts/${seg(id)}`, body);

export const boardFiles = (kind?: string) =>
  get<R.BoardReply>(`/studio/board${optionalParam("kind", kind)}`);
export const addBoardFile = (body: { kind: string; name: string; data_base64: string }) =>
  post<R.BoardFile>("/studio/board", body);
export const deleteBoardFile = (id: Id) => del<{ deleted: number }>(`/studio/board/${seg(id)}`);
