// How stock reads beyond the stock tabs: the running-low notice the
// Dashboard shows too, and the sell-through rate the R&D review quotes.
import type { SellThroughRow, StockRow } from "../api/stock";

export function depletedRows(rows: StockRow[]): StockRow[] {
  return rows.filter((row) => row.depleted);
}

// "EP-01 Sand M — 1 left of 10", the entries of a running-low notice.
export function lowEntries(rows: StockRow[], received = ""): string {
  return depletedRows(rows)
    .map(
      (row) =>
        `${row.style_code ?? ""} ${row.colourway} ${row.size_label} — ${row.qty} left of ${row.opening_qty}${received}`,
    )
    .join("; ");
}

// Nothing received has no rate: "—", never a bare "%".
export function sellThroughText(row: Pick<SellThroughRow, "sell_through_pct">): string {
  const pct = row.sell_through_pct;
  return typeof pct === "number" && Number.isFinite(pct) ? `${pct}%` : "—";
}
