// Stock: a season's balances, goods received without a production order,
// adjustments with their reason, one row's movement ledger, and the
// per-style sell-through read from that same ledger.
import { buildFormQuery, get, postAs, seg, type Actor, type Id } from "./client";

// A stock item as a GRN or an adjustment leaves it.
export interface StockItem {
  id: number;
  season_id: number;
  style_id: number;
  colourway: string;
  size_label: string;
  bin: string | null;
  qty: number;
  opening_qty: number;
  created_at: string;
  updated_at: string;
}

export interface StockRow extends StockItem {
  style_code: string | null;
  style_name: string | null;
  season_name: string | null;
  depleted: boolean;
}

export interface StockMovement {
  id: number;
  stock_item_id: number;
  kind: string;
  qty_delta: number;
  production_order_id: number | null;
  sales_order_id: number | null;
  sales_return_id: number | null;
  reason: string | null;
  actor_user_id: number | null;
  created_at: string;
}

export interface SellThroughRow {
  style_id: number;
  style_code: string;
  style_name: string;
  received: number;
  sold: number;
  returned_resellable: number;
  returned_damaged: number;
  on_hand: number;
  sell_through_pct: number | null;
}

export interface GoodsReceived {
  season_id: number;
  style_id: number;
  colourway: string;
  size_label: string;
  // A pieces text that is no number goes as null, which the core refuses.
  qty: number | null;
  bin?: string;
}

export interface Adjustment {
  qty_delta: number | null;
  reason: string;
}

export const stock = (seasonId?: Id | null) =>
  get<{ stock: StockRow[] }>(`/stock${buildFormQuery({ season_id: seasonId })}`);
export const stockGrn = (body: GoodsReceived, actor: Actor) =>
  postAs<{ stock_item: StockItem }>(actor, "/stock/grn", body);
export const stockAdjust = (id: Id, body: Adjustment, actor: Actor) =>
  postAs<{ stock_item: StockItem }>(actor, `/stock/${seg(id)}/adjust`, body);
export const stockMovements = (id: Id) =>
  get<{ movements: StockMovement[] }>(`/stock/${seg(id)}/movements`);
export const salesSellThrough = (seasonId: Id) =>
  get<{ sell_through: SellThroughRow[] }>(
    `/sales/sell-through${buildFormQuery({ season_id: seasonId })}`,
  );
