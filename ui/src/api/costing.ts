// Cost sheets of a style: listed, created, edited, recalculated and approved.
import type * as R from "./replies";
import { get, postAs, putAs, seg, type Actor, type Id } from "./client";

// What "Save sheet" sends: the sheet's figures and its lines.
export interface SheetBody {
  quantity_basis: number | null;
  overhead_base_volume: number | null;
  user_volume: number | null;
  overhead_per_pc_minor: number | null;
  overhead_base_per_pc_minor: number | null;
  price_factor_bps: number | null;
  sell_through_bps: number | null;
  // A line as stored, less its id; a blank wastage is sent as 0.
  lines: (Omit<R.CostLine, "id" | "wastage_pct"> & { wastage_pct: number })[];
  currency?: string;
}

export const costSheets = (styleId: Id) =>
  get<R.CostSheetsReply>(`/styles/${seg(styleId)}/cost-sheets`);
export const createCostSheet = (
  styleId: Id,
  body: { currency: string; version_id?: number },
  actor: Actor,
) => postAs<R.CostSheet>(actor, `/styles/${seg(styleId)}/cost-sheets`, body);
export const styleCostSummary = (styleId: Id) =>
  get<R.CostSummary>(`/styles/${seg(styleId)}/cost-summary`);
export const updateCostSheet = (id: Id, body: SheetBody, actor: Actor) =>
  putAs<R.CostSheet>(actor, `/cost-sheets/${seg(id)}`, body);
export const calculateCostSheet = (id: Id, actor: Actor) =>
  postAs<R.CostSheet>(actor, `/cost-sheets/${seg(id)}/calculate`);
export const approveCostSheet = (
  id: Id,
  body: { update_style_target_price: boolean },
  actor: Actor,
) => postAs<R.CostSheet>(actor, `/cost-sheets/${seg(id)}/approve`, body);
