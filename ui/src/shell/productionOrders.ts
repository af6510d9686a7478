// A production order as more than one screen shows it: the kinds an order
// may be (asked by a packet's recipient and by a direct order) and the list's
// agreed cost and progress (Production and a vendor's orders).
import type { ProductionOrderRow } from "../api/production";
import { formatMoney } from "../api/money";

// A production order's kind, asked only for a "sample_and_bulk" packet.
export const ORDER_KINDS = [
  ["sample", "Sample"],
  ["bulk", "Bulk"],
] as const;

// The list's "Agreed /pc": the unit cost with its source, when there is one.
export function agreedPerPiece(
  order: Partial<Pick<ProductionOrderRow, "unit_cost_minor" | "unit_cost_source" | "currency">>,
): string {
  if (typeof order.unit_cost_minor !== "number") return "—";
  return `${formatMoney(order.unit_cost_minor, order.currency)} (${order.unit_cost_source ?? ""})`;
}

export function producedText(
  order: Partial<Pick<ProductionOrderRow, "produced_total" | "percent_complete">>,
): string {
  return `${order.produced_total ?? 0} (${order.percent_complete ?? 0}%)`;
}
