// Cost sheets of a style: listed, created, edited, recalculated and approved.
import type * as R from "../shell/replies";
import { get, post, put, seg, type Acting, type Id } from "./client";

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
  body: Acting<{ currency: string; version_id?: number }>,
) => post<R.CostSheet>(`/styles/${seg(styleId)}/cost-sheets`, body);
export const styleCostSummary = (styleId: Id) =>
  get<R.CostSummary>(`/styles/${seg(styleId)}/cost-summary`);
export const updateCostSheet = (id: Id, body: Acting<SheetBody>) =>
  put<R.CostSheet>(`/cost-sheets/${seg(id)}`, body);
export const calculateCostSheet = (id: Id, body: Acting) =>
  post<R.CostSheet>(`/cost-sheets/${seg(id)}/calculate`, body);
export const approveCostSheet = (id: Id, body: Acting<{ update_style_target_price: boolean }>) =>
  post<R.CostSheet>(`/cost-sheets/${seg(id)}/approve`, body);
