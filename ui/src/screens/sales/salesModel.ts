// The Orders & Sales screen's words and bodies, apart from React: the closed
// lists, the new order and the return as the sales service reads them, the
// moves each order state offers, and the texts of the order view. Every rule
// (prices, stock, moves, refunds) stays the service's.
import type {
  NewReturn,
  NewSalesLine,
  NewSalesOrder,
  SalesOrder,
  SalesReturn,
} from "../../api/sales";
import type { StockRow } from "../../api/stock";
import { countField, moneyField, PIECE_BOUND } from "../../api/money";

export const CHANNELS = [
  ["facebook", "Facebook"],
  ["whatsapp", "WhatsApp"],
  ["instagram", "Instagram"],
  ["phone", "Phone"],
  ["showroom", "Showroom"],
  ["daraz", "Daraz"],
] as const;

export const PAY_STATES = [
  ["cod_due", "COD due"],
  ["cod_received", "COD received"],
  ["bkash_paid", "bKash paid"],
  ["showroom_cash", "Showroom cash"],
] as const;

export const COURIERS = ["Redx", "Pathao", "Steadfast", "Hand delivery"] as const;

export const SALES_STATUSES = [
  ["new", "New"],
  ["confirmed", "Confirmed"],
  ["shipped", "Shipped"],
  ["delivered", "Delivered"],
  ["partially_returned", "Partially returned"],
  ["returned", "Returned"],
  ["cancelled", "Cancelled"],
] as const;

export const RETURN_CONDITIONS = [
  ["resellable", "Resellable — goes back into stock"],
  ["damaged", "Damaged — never back into sellable stock"],
] as const;

export function salesStatusLabel(status: string): string {
  return SALES_STATUSES.find(([key]) => key === status)?.[1] ?? status;
}

export interface LineDraft {
  style_id: number;
  colourway: string;
  // Keyed by size label; fields of colourways sharing a label share a value.
  sizes: Record<string, string>;
  size_unspecified: boolean;
  pieces: string;
  unit_price: string;
}

export function newLine(styleId: number): LineDraft {
  return {
    style_id: styleId,
    colourway: "",
    sizes: {},
    size_unspecified: false,
    pieces: "",
    unit_price: "",
  };
}

export interface OrderDraft {
  customer_name: string;
  customer_phone: string;
  channel: string;
  pay_state: string;
  courier: string;
  consignment_id: string;
}

export const emptyOrderDraft: OrderDraft = {
  customer_name: "",
  customer_phone: "",
  channel: "facebook",
  pay_state: "cod_due",
  courier: "",
  consignment_id: "",
};

// A typed count of pieces, 0 when blank; a text that is no whole count of
// pieces within the piece bound, or one below zero, stops the order (it
// throws), never sent as 0 nor left out.
function countOf(text: string, label: string): number {
  return countField(text, label, PIECE_BOUND) ?? 0;
}

// A line as sent; a unit price that is no amount stops the order (it
// throws), never sent as none for the core to price from the Style record.
export function lineBody(line: LineDraft, index: number): NewSalesLine {
  const head: { style_id: number; colourway: string; unit_price_minor?: number } = {
    style_id: line.style_id,
    colourway: line.colourway,
  };
  const price = moneyField(line.unit_price, `Unit price on line ${index + 1}`);
  if (price !== null) head.unit_price_minor = price;
  const on = `on line ${index + 1}`;
  if (line.size_unspecified)
    return { ...head, size_unspecified: true, qty: countOf(line.pieces, `Pieces sold ${on}`) };
  const sizes = Object.entries(line.sizes)
    .map(([size_label, text]) => ({ size_label, qty: countOf(text, `${size_label} ${on}`) }))
    .filter((size) => size.qty > 0);
  return { ...head, sizes };
}

// The new order as sent: the optional texts only when typed.
export function newOrderBody(draft: OrderDraft, lines: LineDraft[]): NewSalesOrder {
  const body: NewSalesOrder = {
    customer_name: draft.customer_name,
    channel: draft.channel,
    pay_state: draft.pay_state,
    lines: lines.map(lineBody),
  };
  if (draft.customer_phone !== "") body.customer_phone = draft.customer_phone;
  if (draft.courier !== "") body.courier = draft.courier;
  if (draft.consignment_id !== "") body.consignment_id = draft.consignment_id;
  return body;
}

// The stock rows a line offers sizes from: its style's rows of its
// colourway, or every row of the style while no colourway is named.
export function sizeRowsFor(line: LineDraft, stock: StockRow[]): StockRow[] {
  return stock.filter(
    (row) =>
      row.style_id === line.style_id && (line.colourway === "" || row.colourway === line.colourway),
  );
}

export function colourwaysOf(styleId: number, stock: StockRow[]): string[] {
  return [...new Set(stock.filter((row) => row.style_id === styleId).map((row) => row.colourway))];
}

export interface OrderMove {
  move: "confirm" | "ship" | "deliver" | "cancel";
  label: string;
  success: string;
}

const CANCEL: OrderMove = {
  move: "cancel",
  label: "Cancel order",
  success: "Order cancelled — every piece it consumed is back in stock.",
};
const FORWARD: Record<string, OrderMove> = {
  new: {
    move: "confirm",
    label: "Confirm (takes the pieces out of stock)",
    success: "Order confirmed — the pieces are out of stock now.",
  },
  confirmed: { move: "ship", label: "Ship", success: "Order shipped." },
  shipped: { move: "deliver", label: "Deliver", success: "Order delivered." },
};
const NOT_CANCELLABLE = ["delivered", "partially_returned", "returned", "cancelled"];

export function orderMoves(status: string): OrderMove[] {
  const moves: OrderMove[] = [];
  if (FORWARD[status]) moves.push(FORWARD[status]);
  if (!NOT_CANCELLABLE.includes(status)) moves.push(CANCEL);
  return moves;
}

// What of an order a view follows when it is read again: its payment, its
// status, its refunds and the pieces returned, as one comparable text.
export function orderState(order: SalesOrder): string {
  const returned = order.lines.reduce((sum, line) => sum + (line.returned_qty ?? 0), 0);
  return [order.pay_state, order.status, order.refunded_minor, returned].join("|");
}

export function returnsPossible(status: string): boolean {
  return status !== "new" && status !== "cancelled";
}

export function returnKey(lineId: number, size: string): string {
  return `${lineId}|${size}`;
}

export interface ReturnDraft {
  condition: string;
  refund: string;
  reason: string;
}

export const emptyReturnDraft: ReturnDraft = { condition: "resellable", refund: "", reason: "" };

// The return as sent, or null when no quantity above 0 was typed. A blank
// refund is the full value of the pieces at the order's own unit prices
// (`prices` by line id): the core records no refund when none is named. A
// refund that is no amount, or a quantity that is no whole number, stops the
// return (it throws).
export function returnBody(
  draft: ReturnDraft,
  quantities: Record<string, string>,
  prices: Record<number, number>,
): NewReturn | null {
  const lines = Object.entries(quantities)
    .map(([key, text]) => {
      const bar = key.indexOf("|");
      return {
        line_id: Number(key.slice(0, bar)),
        size_label: key.slice(bar + 1),
        qty: countOf(text, `Return qty ${key.slice(bar + 1)}`),
        condition: draft.condition,
      };
    })
    .filter((line) => line.qty > 0);
  if (lines.length === 0) return null;
  const body: NewReturn = { condition: draft.condition, lines };
  body.refund_minor =
    moneyField(draft.refund, "Refund") ??
    lines.reduce((sum, line) => sum + line.qty * (prices[line.line_id] ?? 0), 0);
  if (draft.reason !== "") body.reason = draft.reason;
  return body;
}

export function returnSuccess(condition: string): string {
  return condition === "damaged"
    ? "Return recorded — damaged pieces were kept out of sellable stock."
    : "Return recorded — the resellable pieces are back in stock.";
}

// A recorded return's condition (one per return) and its pieces.
export function returnSummary(entry: SalesReturn): { condition: string; pieces: number } {
  return {
    condition: entry.lines[0]?.condition ?? "—",
    pieces: entry.lines.reduce((sum, line) => sum + line.qty, 0),
  };
}

// The order view's line under the title: customer, phone, channel, courier, consignment.
export function customerLine(order: SalesOrder): string {
  let line = order.customer_name;
  if (order.customer_phone) line += ` · ${order.customer_phone}`;
  line += ` · ${order.channel}`;
  if (order.courier) line += ` · ${order.courier}`;
  if (order.consignment_id) line += ` · consignment ${order.consignment_id}`;
  return line;
}

// The name the invoice is offered under: the last segment of its path.
export function invoiceFileName(path: string | null | undefined): string {
  return (path ?? "").split(/[/\\]/).pop() || "Invoice.pdf";
}
