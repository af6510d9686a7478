// The stock and sell-through tabs' words and bodies, apart from React. The
// balances are the ledger's; the only figure made here is the running sum
// of a row's movements, since the service's movements carry no balance.
import { countField, PIECE_BOUND, wholeField } from "../../api/money";
import type { Adjustment, GoodsReceived, StockMovement, StockRow } from "../../api/stock";

// The shown rows: every row, or one style's when the filter names it.
export function filteredStock(rows: StockRow[], styleFilter: number | null): StockRow[] {
  return styleFilter === null ? rows : rows.filter((row) => row.style_id === styleFilter);
}

export interface GrnDraft {
  style_id: string;
  colourway: string;
  size_label: string;
  qty: string;
  bin: string;
}

export const emptyGrnDraft: GrnDraft = {
  style_id: "",
  colourway: "",
  size_label: "",
  qty: "",
  bin: "",
};

// A typed count: 0 when blank (the service refuses it); a text that is no
// whole count within the piece bound, or one below zero, stops the request
// (it throws), so nothing is sent.
export function typedCount(text: string, label: string): number {
  return countField(text, label, PIECE_BOUND) ?? 0;
}

// The goods received as sent; the season is the style's own when it is listed.
export function grnBody(
  draft: GrnDraft,
  styles: { id: number; season_id: number }[],
  selectedSeason: number,
): GoodsReceived {
  const styleId = Number(draft.style_id);
  const style = styles.find((one) => one.id === styleId);
  const body: GoodsReceived = {
    season_id: style?.season_id ?? selectedSeason,
    style_id: styleId,
    colourway: draft.colourway,
    size_label: draft.size_label,
    qty: typedCount(draft.qty, "Pieces"),
  };
  if (draft.bin !== "") body.bin = draft.bin;
  return body;
}

// An adjustment's delta is a whole number of either sign, 0 when blank; a
// text that is none stops the request (it throws).
export function adjustmentBody(delta: string, reason: string): Adjustment {
  return { qty_delta: wholeField(delta, "Delta", PIECE_BOUND) ?? 0, reason };
}

export interface LedgerRow {
  movement: StockMovement;
  change: string;
  balanceAfter: number;
  source: string;
}

const KIND_SOURCES: Record<string, string> = {
  receipt: "Production receipt",
  grn: "Goods received",
  sale: "Sale",
  sale_reversal: "Sale cancelled",
  return_restock: "Return restocked",
  adjustment: "Adjustment",
};

// The movement's reason, else where it came from, with the orders behind it.
export function movementSource(movement: StockMovement): string {
  const parts = [movement.reason || KIND_SOURCES[movement.kind] || movement.kind];
  if (movement.sales_order_id !== null) parts.push(`sales order #${movement.sales_order_id}`);
  if (movement.production_order_id !== null)
    parts.push(`production order #${movement.production_order_id}`);
  return parts.join(" · ");
}

// The ledger in id order with the balance after each movement: every change
// of a row's quantity is one movement, so their running sum is the balance.
export function ledgerRows(movements: StockMovement[]): LedgerRow[] {
  let balance = 0;
  return movements.map((movement) => {
    balance += movement.qty_delta;
    return {
      movement,
      change: movement.qty_delta > 0 ? `+${movement.qty_delta}` : String(movement.qty_delta),
      balanceAfter: balance,
      source: movementSource(movement),
    };
  });
}
