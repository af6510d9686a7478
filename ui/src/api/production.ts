// Production orders: those of a vendor, and one placed from an accepted quote.
import type { VendorOrderRow } from "../screens/vendors/vendorsModel";
import { buildFormQuery, get, post, type Acting, type Filters } from "./client";

export const productionOrders = (filters: Filters = {}) =>
  get<{ production_orders: VendorOrderRow[] }>(`/production/orders${buildFormQuery(filters)}`);
export const createProductionOrder = (body: Acting<{ rfq_recipient_id: number; kind?: string }>) =>
  post<unknown>("/production/orders", body);
