// Production orders: those of a vendor, and one placed from an accepted quote.
import { buildFormQuery, get, post, type Acting, type Filters } from "./client";

// A production order as the vendor's record lists it (the fields read of a list row).
export interface VendorOrderRow {
  id: number;
  order_no: string;
  style_code?: string | null;
  style_name?: string | null;
  direct?: boolean;
  order_kind: string;
  status: string;
  quantity_total?: number | null;
  produced_total?: number | null;
  percent_complete?: number | null;
  unit_cost_minor?: number | null;
  unit_cost_source?: string | null;
  currency?: string | null;
}

export const productionOrders = (filters: Filters = {}) =>
  get<{ production_orders: VendorOrderRow[] }>(`/production/orders${buildFormQuery(filters)}`);
export const createProductionOrder = (body: Acting<{ rfq_recipient_id: number; kind?: string }>) =>
  post<unknown>("/production/orders", body);
