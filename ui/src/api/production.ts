// Production orders: the list and one order's record, placing (from an
// accepted quote or directly), the lifecycle moves, quantities, milestones,
// QC checks and the move to a newer pack version.
import { buildFormQuery, get, postAs, seg, type Actor, type Filters, type Id } from "./client";

// A row of the order list (the vendor's record shows the same rows).
export interface ProductionOrderRow {
  id: number;
  order_no: string;
  rfq_packet_id: number | null;
  rfq_recipient_id: number | null;
  style_id: number;
  tech_pack_id: number;
  version_id: number;
  cost_sheet_id: number | null;
  vendor_id: number;
  order_kind: string;
  status: string;
  quantity_total: number;
  unit_cost_minor: number | null;
  unit_cost_source: string | null;
  currency: string | null;
  agreed_total_minor: number | null;
  due_date: string | null;
  showroom_date: string | null;
  created_by_user_id: number | null;
  created_at: string;
  updated_at: string;
  direct: boolean;
  origin: string;
  vendor_name: string | null;
  vendor_blacklisted: boolean;
  style_code: string | null;
  style_name: string | null;
  produced_total: number;
  percent_complete: number;
}

export interface ProductionQuantity {
  id: number;
  production_order_id?: number;
  colourway_id: number | null;
  colourway_name: string | null;
  size_label: string;
  ratio: number | null;
  quantity: number;
  produced_qty: number;
}

export interface ProductionMilestone {
  id: number;
  production_order_id?: number;
  milestone_key: string;
  label: string;
  planned_date: string | null;
  actual_date: string | null;
  state: string;
  sort_order?: number;
}

export interface ProductionQcCheck {
  id: number;
  production_order_id?: number;
  created_at: string;
  stage: string;
  result: string;
  checkpoint_key: string | null;
  aql_level: string | null;
  note: string | null;
  checked_by_user_id?: number | null;
}

export interface PinnedVersion {
  id: number;
  version_no: number;
  version_label: string;
  lifecycle_status?: string | null;
  issued_at?: string | null;
}

export interface ExpectedQcCheckpoint {
  id: number;
  checkpoint: string;
  critical: boolean;
  sort_order: number;
  stage: string;
}

export interface PackFacts {
  colourways: string[];
  pom_count: number;
  main_fabric: string | null;
  expected_qc_checkpoints: ExpectedQcCheckpoint[];
}

export interface ReceiptLine {
  colourway: string | null;
  size_label: string;
  ordered_qty: number;
  received_qty: number;
}

export interface StockReceipt {
  id: number;
  production_order_id: number;
  order_no: string;
  received_total: number;
  ordered_total: number;
  shortfall: number;
  actor_user_id: number | null;
  created_at: string;
  lines: ReceiptLine[];
}

// One order's record: the row and what it is made of.
export interface ProductionOrder extends ProductionOrderRow {
  quantities: ProductionQuantity[];
  milestones: ProductionMilestone[];
  qc_checks: ProductionQcCheck[];
  version: PinnedVersion | null;
  newer_version?: PinnedVersion | null;
  pack_facts?: PackFacts | null;
  // An order placed on a quote names its packet and recipient.
  packet?: { id: number; packet_no: string; packet_type: string } | null;
  recipient?: {
    id: number;
    status: string;
    vendor_name: string;
    external_job_id: string | null;
  } | null;
  service_linked: boolean;
  stock_receipt?: StockReceipt | null;
}

export interface QcOutcome {
  check_id: number;
  order_status: string;
  vendor_qc: { event_id: number; fail_count: number; blacklisted_now: boolean } | null;
}

export type QcRecorded = ProductionOrder & { qc_outcome: QcOutcome };

// Placing on an accepted quote: the recipient and, for a packet of both kinds, the kind.
export interface OrderFromQuote {
  rfq_recipient_id: number;
  kind?: string;
}

// Placing directly: a vendor and a frozen version, the figures when known.
export interface DirectOrder {
  vendor_id: number;
  version_id: number;
  order_kind: string;
  quantity_total?: number;
  // null for a cost typed that is no number: the core refuses it.
  unit_cost_minor?: number | null;
  currency?: string;
  due_date?: string;
  showroom_date?: string;
}

export interface QuantityEdit {
  id: number;
  quantity?: number;
  produced_qty?: number;
}

// A date sent as null clears it; one left out stays as it is.
export interface MilestoneEdit {
  milestone_key: string;
  planned_date?: string | null;
  actual_date?: string | null;
  state?: string;
}

export interface QcBody {
  stage: string;
  result: string;
  aql_level?: string;
  note?: string;
}

export const productionOrders = (filters: Filters = {}) =>
  get<{ production_orders: ProductionOrderRow[] }>(`/production/orders${buildFormQuery(filters)}`);
export const productionOrder = (id: Id) => get<ProductionOrder>(`/production/orders/${seg(id)}`);
export const createProductionOrder = (body: OrderFromQuote | DirectOrder, actor: Actor) =>
  postAs<ProductionOrder>(actor, "/production/orders", body);
export const transitionProductionOrder = (id: Id, body: { status: string }, actor: Actor) =>
  postAs<ProductionOrder>(actor, `/production/orders/${seg(id)}/transition`, body);
export const updateProductionQuantities = (
  id: Id,
  body: { quantities: QuantityEdit[] },
  actor: Actor,
) => postAs<ProductionOrder>(actor, `/production/orders/${seg(id)}/quantities`, body);
export const updateProductionMilestones = (
  id: Id,
  body: { milestones: MilestoneEdit[] },
  actor: Actor,
) => postAs<ProductionOrder>(actor, `/production/orders/${seg(id)}/milestones`, body);
export const recordProductionQc = (id: Id, body: QcBody, actor: Actor) =>
  postAs<QcRecorded>(actor, `/production/orders/${seg(id)}/qc`, body);
export const moveProductionOrderVersion = (id: Id, body: { version_id: number }, actor: Actor) =>
  postAs<ProductionOrder>(actor, `/production/orders/${seg(id)}/version`, body);
