// The Vendors screen's texts and rules, apart from React: fees as the vendor
// published them, the last directory sync, where the selection goes after a
// reload, and the sentences after a sync and after a QC record.
import type { ProductionOrderRow } from "../../api/production";
import type { QcBody } from "../../api/vendors";
import { formatMoney } from "../../api/money";
import { agreedPerPiece, producedText } from "../../shell/productionOrders";
import type { Vendor, VendorQcRecorded, VendorSyncReply } from "../../api/replies";

// Offered for a new local vendor; the label is the stored value.
export const VENDOR_KINDS = ["Factory", "Pattern House", "Freelancer", "Other"] as const;

// A text that is there: not null, not empty.
function given(value: string | null | undefined): value is string {
  return typeof value === "string" && value !== "";
}

export function isServiceVendor(vendor: Vendor): boolean {
  return vendor.source === "service";
}

// The greatest `synced_at` among the directory's vendors, compared as text.
export function lastSyncedAt(vendors: Vendor[]): string | null {
  let last: string | null = null;
  for (const vendor of vendors) {
    if (!isServiceVendor(vendor) || !given(vendor.synced_at)) continue;
    if (last === null || vendor.synced_at > last) last = vendor.synced_at;
  }
  return last;
}

// After a list read: the selected vendor while it is still listed, else the first, else none.
export function settleSelection(vendors: Vendor[], selected: number | null): number | null {
  if (selected !== null && vendors.some((vendor) => vendor.id === selected)) return selected;
  return vendors.length > 0 ? vendors[0].id : null;
}

function hasSampleCost(vendor: Vendor): vendor is Vendor & { sample_cost: number } {
  return typeof vendor.sample_cost === "number" && Number.isFinite(vendor.sample_cost);
}

// The list's "Fees (vendor's own)" column.
export function listFees(vendor: Vendor): string {
  if (hasSampleCost(vendor)) return `Sample ${formatMoney(vendor.sample_cost)}`;
  if (given(vendor.rate))
    return given(vendor.pay_basis) ? `${vendor.rate} · ${vendor.pay_basis}` : vendor.rate;
  return "—";
}

// The record card's fees, after "Fees, as the vendor published them:".
export function recordFees(vendor: Vendor): string {
  if (hasSampleCost(vendor)) return `sample cost ${formatMoney(vendor.sample_cost)}`;
  if (given(vendor.rate))
    return given(vendor.pay_basis)
      ? `rate ${vendor.rate} (${vendor.pay_basis})`
      : `rate ${vendor.rate}`;
  return "none published";
}

// The record card's second line: kind, origin, stage and place.
export function recordLine(vendor: Vendor): string {
  const origin = isServiceVendor(vendor)
    ? "Mirrored from the service's approved directory"
    : "Local record on this PC";
  let line = `${given(vendor.kind) ? vendor.kind : "Vendor"} · ${origin} · Stage: ${vendor.stage}`;
  const place = [vendor.city, vendor.country].filter(given);
  if (place.length > 0) line += ` · ${place.join(", ")}`;
  return line;
}

export function syncMessage(reply: VendorSyncReply): string {
  const synced = typeof reply.synced === "number" ? reply.synced : 0;
  let message = `Directory synced ✓ — ${synced} approved vendor(s) merged`;
  if (typeof reply.unlisted === "number" && reply.unlisted > 0)
    message += `, ${reply.unlisted} unlisted (approval withdrawn)`;
  return message;
}

// `result` is the word sent, `name` the vendor's name before the reload.
export function qcMessage(result: string, reply: VendorQcRecorded, name: string): string {
  if (reply.blacklisted_now) {
    return `QC ${result} recorded — that is fail #${reply.fail_count}. ${name} is now BLACKLISTED (the core flags a vendor at two QC fails).`;
  }
  return `QC ${result} recorded ✓ — ${reply.fail_count} fail(s) on record for ${name}.`;
}

export interface QcForm {
  result: "pass" | "fail";
  aql_level: string;
  note: string;
}

export const emptyQcForm: QcForm = { result: "pass", aql_level: "", note: "" };

// The body sent: the result always, the texts only when not empty.
export function qcBody(form: QcForm): QcBody {
  const body: QcBody = { result: form.result };
  if (form.aql_level !== "") body.aql_level = form.aql_level;
  if (form.note !== "") body.note = form.note;
  return body;
}

// The cells of an order row: order, style, origin, kind, status, pieces, produced, agreed per piece.
export function orderCells(
  order: Partial<ProductionOrderRow> &
    Pick<ProductionOrderRow, "order_no" | "order_kind" | "status">,
): string[] {
  return [
    order.order_no,
    `${order.style_code ?? ""} — ${order.style_name ?? ""}`,
    order.direct ? "Direct — no RFQ" : "RFQ order",
    order.order_kind,
    order.status,
    String(order.quantity_total ?? 0),
    producedText(order),
    agreedPerPiece(order),
  ];
}
