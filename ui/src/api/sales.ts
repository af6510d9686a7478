// Sales orders: the order book and its figures, one order's document, a new
// order, its moves and payment state, its returns and its invoice.
import { buildFormQuery, buildQuery, get, postAs, seg, type Actor, type Id } from "./client";

export interface SalesOrderRow {
  id: number;
  order_no: string;
  season_id: number;
  customer_name: string;
  customer_phone: string | null;
  channel: string;
  status: string;
  pay_state: string;
  courier: string | null;
  consignment_id: string | null;
  total_minor: number;
  refunded_minor: number;
  created_by_user_id: number | null;
  created_at: string;
  updated_at: string;
}

export interface SalesSize {
  id: number;
  size_label: string;
  qty: number;
  returned_qty: number;
}

export interface SalesLine {
  id: number;
  sales_order_id: number;
  style_id: number;
  colourway: string;
  unit_price_minor: number;
  qty: number;
  returned_qty: number;
  line_total_minor: number;
  size_unspecified: boolean;
  style_code: string | null;
  style_name: string | null;
  sizes?: SalesSize[];
  // The note of a line whose size was not recorded.
  stock_note?: string | null;
}

export interface ReturnLine {
  id: number;
  return_id: number;
  line_id: number;
  size_label: string;
  qty: number;
  condition: string;
}

export interface SalesReturn {
  id: number;
  sales_order_id: number;
  reason: string | null;
  refund_minor: number;
  actor_user_id: number | null;
  created_at: string;
  lines: ReturnLine[];
}

export interface SalesOrder extends SalesOrderRow {
  channel_label: string;
  pay_label: string;
  lines: SalesLine[];
  returns: SalesReturn[];
  // The file of its invoice as it now stands; null before the first.
  invoice_file_name: string | null;
}

export interface SalesOrderReply {
  sales_order: SalesOrder;
}

export interface SalesKpis {
  orders_on_book: number;
  revenue_delivered_minor: number;
  cod_outstanding_minor: number;
}

// A line of a new order: its sizes, or a quantity with the size not recorded.
export type NewSalesLine = {
  style_id: number;
  colourway: string;
  unit_price_minor?: number;
} & ({ size_unspecified: true; qty: number } | { sizes: { size_label: string; qty: number }[] });

export interface NewSalesOrder {
  customer_name: string;
  customer_phone?: string;
  channel: string;
  pay_state: string;
  courier?: string;
  consignment_id?: string;
  lines: NewSalesLine[];
}

// The core reads each line's condition; one return carries one condition,
// named on the return and on every line.
export interface NewReturn {
  condition: string;
  refund_minor?: number;
  reason?: string;
  lines: { line_id: number; size_label: string; qty: number; condition: string }[];
}

export interface Invoice {
  asset_id: number;
  sales_order_id: number;
  order_no: string;
  file_name: string;
  path: string;
  bytes: number;
  sha256: string;
}

const order = (id: Id) => `/sales/orders/${seg(id)}`;

export const salesOrders = (seasonId: Id) =>
  get<{ sales_orders: SalesOrderRow[] }>(`/sales/orders${buildFormQuery({ season_id: seasonId })}`);
export const salesKpis = (seasonId: Id, sinceShowroom: boolean) =>
  get<{ kpis: SalesKpis }>(
    `/sales/kpis${buildFormQuery({ season_id: seasonId, since_showroom: sinceShowroom ? 1 : null })}`,
  );
export const salesOrder = (id: Id) => get<SalesOrderReply>(order(id));
export const createSalesOrder = (body: NewSalesOrder, actor: Actor) =>
  postAs<SalesOrderReply>(actor, "/sales/orders", body);
export const confirmSalesOrder = (id: Id, actor: Actor) =>
  postAs<SalesOrderReply>(actor, `${order(id)}/confirm`);
export const shipSalesOrder = (id: Id, actor: Actor) =>
  postAs<SalesOrderReply>(actor, `${order(id)}/ship`);
export const deliverSalesOrder = (id: Id, actor: Actor) =>
  postAs<SalesOrderReply>(actor, `${order(id)}/deliver`);
export const cancelSalesOrder = (id: Id, actor: Actor) =>
  postAs<SalesOrderReply>(actor, `${order(id)}/cancel`);
export const setSalesOrderPay = (id: Id, body: { pay_state: string }, actor: Actor) =>
  postAs<SalesOrderReply>(actor, `${order(id)}/pay`, body);
export const salesReturns = (id: Id) => get<{ returns: SalesReturn[] }>(`${order(id)}/returns`);
export const recordSalesReturn = (id: Id, body: NewReturn, actor: Actor) =>
  postAs<SalesOrderReply & { sales_return_id: number }>(actor, `${order(id)}/returns`, body);
export const salesInvoice = (id: Id, brandName: string) =>
  get<{ invoice: Invoice }>(`${order(id)}/invoice${buildQuery({ brand_name: brandName })}`);
