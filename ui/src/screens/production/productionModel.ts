// The Production screen's words and bodies, apart from React: status labels
// and the moves offered from each, the direct order's body, the edits of
// quantities and milestones as the core reads them, and the sentences after
// a QC record and on a completed order. Every rule stays the core's: the
// screen only offers what the lifecycle can take and sends what was typed.
import type {
  DirectOrder,
  MilestoneEdit,
  ProductionMilestone,
  ProductionOrder,
  ProductionOrderRow,
  ProductionQuantity,
  QcBody,
  QcRecorded,
  QuantityEdit,
} from "../../api/production";
import { formatMoney, moneyField, PIECE_BOUND, wholeField } from "../../api/money";
import type { UserRecord } from "../../api/replies";

export const ORDER_STATUSES = [
  ["placed", "Placed"],
  ["in_production", "In production"],
  ["qc_pending", "QC pending"],
  ["qc_failed", "QC failed — rework"],
  ["ready", "Ready"],
  ["shipped", "Shipped"],
  ["completed", "Completed"],
  ["cancelled", "Cancelled"],
] as const;

export function statusLabel(status: string): string {
  return ORDER_STATUSES.find(([key]) => key === status)?.[1] ?? status;
}

// The moves offered as buttons. Ready and the rework state come only from QC.
const NEXT_STATES: Record<string, readonly string[]> = {
  placed: ["in_production", "cancelled"],
  in_production: ["qc_pending", "cancelled"],
  qc_pending: ["cancelled"],
  qc_failed: ["in_production", "cancelled"],
  ready: ["shipped", "cancelled"],
  shipped: ["completed", "cancelled"],
};

export function nextStates(status: string): readonly string[] {
  return NEXT_STATES[status] ?? [];
}

// Completed and cancelled orders take no more moves and no pin move.
export function isClosed(status: string): boolean {
  return status === "completed" || status === "cancelled";
}

export const MILESTONE_STATES = ["pending", "done", "late", "skipped"] as const;

export const QC_STAGES = [
  ["inline", "Inline"],
  ["final", "Final"],
] as const;

export const QC_RESULTS = [
  ["pass", "Pass"],
  ["fail", "Fail"],
] as const;

export function sourceText(source: string | null | undefined): string {
  if (source === "accepted_quote") return "the accepted quote, frozen at placement";
  if (source === "cost_sheet") return "the approved cost sheet named at placement";
  return "agreed directly at placement";
}

// The record card's "Agreed figure:" sentence.
export function agreedFigure(order: ProductionOrder): string {
  let text =
    typeof order.unit_cost_minor === "number"
      ? `${formatMoney(order.unit_cost_minor, order.currency)} per piece · total ${formatMoney(
          order.agreed_total_minor,
          order.currency,
        )} · source: ${sourceText(order.unit_cost_source)}`
      : "no agreed figure recorded";
  if (order.due_date) text += ` · Due ${order.due_date}`;
  if (order.showroom_date) text += ` · Showroom ${order.showroom_date}`;
  return text;
}

// The record card's second line: style, vendor, kind, pin and lineage.
export function recordLine(order: ProductionOrder): string {
  let line = `${order.style_code ?? ""} — ${order.style_name ?? ""} · ${order.vendor_name ?? ""} · ${order.order_kind} order · pinned to pack ${order.version?.version_label ?? ""}`;
  line += order.packet
    ? ` · from packet ${order.packet.packet_no}`
    : " · placed directly, no packet";
  if (order.service_linked) line += " · rides a live service job — the vendor's moves mirror here";
  return line;
}

// "Completed — 10 of 12 pieces received into stock; 2 were not produced — …".
export function completionSentence(order: ProductionOrder): string | null {
  const receipt = order.stock_receipt;
  if (!receipt) return null;
  const head = `Completed — ${receipt.received_total} of ${receipt.ordered_total} pieces received into stock`;
  return receipt.shortfall > 0
    ? `${head}; ${receipt.shortfall} were not produced — the shortfall is on the receipt, not absorbed.`
    : `${head}.`;
}

export function packFactsLine(order: ProductionOrder): string | null {
  const facts = order.pack_facts;
  if (!facts) return null;
  const colourways = facts.colourways?.length ? facts.colourways.join(", ") : "—";
  const poms = typeof facts.pom_count === "number" ? facts.pom_count : "—";
  return `Pack facts, read from the pinned version: colourways ${colourways} · ${poms} POM rows · main fabric ${facts.main_fabric || "—"}`;
}

export interface DirectForm {
  vendor_id: string;
  version_id: string;
  order_kind: "sample" | "bulk";
  quantity_total: string;
  unit_cost: string;
  due_date: string;
  showroom_date: string;
}

export const emptyDirectForm: DirectForm = {
  vendor_id: "",
  version_id: "",
  order_kind: "bulk",
  quantity_total: "",
  unit_cost: "",
  due_date: "",
  showroom_date: "",
};

// The direct order as sent: the figures only when typed; a cost typed in
// taka goes as minor units in BDT. A cost that is no amount stops the order
// unsent (it throws), never placed as an order without a price.
export function directOrderBody(form: DirectForm): DirectOrder {
  const body: DirectOrder = {
    vendor_id: Number(form.vendor_id),
    version_id: Number(form.version_id),
    order_kind: form.order_kind,
  };
  const pieces = wholeField(form.quantity_total, "Total pieces", PIECE_BOUND);
  if (pieces !== null) body.quantity_total = pieces;
  if (form.unit_cost.trim() !== "") {
    body.unit_cost_minor = moneyField(form.unit_cost, "Agreed cost /pc");
    body.currency = "BDT";
  }
  if (form.due_date !== "") body.due_date = form.due_date;
  if (form.showroom_date !== "") body.showroom_date = form.showroom_date;
  return body;
}

// Typed quantities of a row, by field; a field left out was not touched.
export type QuantityEdits = Record<number, { quantity?: string; produced_qty?: string }>;

// The rows edited, each with its id and the fields edited and not blank. A
// figure that is no whole count within the piece bound stops the save (it
// throws), named as its input is among `rows`.
export function quantityEditsBody(
  edits: QuantityEdits,
  rows: ProductionQuantity[] = [],
): QuantityEdit[] {
  return Object.entries(edits).map(([id, edit]) => {
    const row: QuantityEdit = { id: Number(id) };
    const shown = rows.find((one) => one.id === row.id);
    const label = (word: string) =>
      shown ? `${word} ${shown.colourway_name ?? ""} ${shown.size_label}` : word;
    const quantity = wholeField(edit.quantity ?? "", label("Ordered"), PIECE_BOUND);
    if (quantity !== null) row.quantity = quantity;
    const produced = wholeField(edit.produced_qty ?? "", label("Produced"), PIECE_BOUND);
    if (produced !== null) row.produced_qty = produced;
    return row;
  });
}

// What an input shows: the edit when there is one, else the stored value.
export function quantityShown(
  row: ProductionQuantity,
  edits: QuantityEdits,
  field: "quantity" | "produced_qty",
): string {
  return edits[row.id]?.[field] ?? String(row[field]);
}

export type MilestoneEdits = Record<
  string,
  { planned_date?: string; actual_date?: string; state?: string }
>;

// One milestone as sent: only what was edited; a date cleared goes as null.
export function milestoneEditBody(key: string, edits: MilestoneEdits): MilestoneEdit {
  const edit = edits[key] ?? {};
  const body: MilestoneEdit = { milestone_key: key };
  if (edit.planned_date !== undefined) body.planned_date = edit.planned_date || null;
  if (edit.actual_date !== undefined) body.actual_date = edit.actual_date || null;
  if (edit.state !== undefined) body.state = edit.state;
  return body;
}

export function milestoneShown(
  row: ProductionMilestone,
  edits: MilestoneEdits,
  field: "planned_date" | "actual_date" | "state",
): string {
  return edits[row.milestone_key]?.[field] ?? row[field] ?? "";
}

// Whether a row's field holds an edit that differs from what is stored.
function differs(edit: string | undefined, stored: string): boolean {
  return edit !== undefined && edit !== stored;
}

// Whether any row's `field` holds an edit not saved: typed and not the
// stored value (typing it back counts as no edit).
export function quantitiesEdited(
  rows: readonly ProductionQuantity[],
  edits: QuantityEdits,
  field: "quantity" | "produced_qty",
): boolean {
  return rows.some((row) => differs(edits[row.id]?.[field], String(row[field])));
}

export function milestoneEdited(row: ProductionMilestone, edits: MilestoneEdits): boolean {
  const edit = edits[row.milestone_key];
  return (["planned_date", "actual_date", "state"] as const).some((field) =>
    differs(edit?.[field], row[field] ?? ""),
  );
}

// The QC form holds work once it is no longer the fresh one.
export function qcEdited(form: QcForm): boolean {
  return (Object.keys(emptyQcForm) as (keyof QcForm)[]).some(
    (field) => form[field] !== emptyQcForm[field],
  );
}

// Whether the order stays in the list read with `filter` (empty = all).
export function listedUnder(filter: string, status: string): boolean {
  return filter === "" || filter === status;
}

// The edits left once `sent` is stored: a field sent drops out, unless it
// was typed again while the save ran; every other row and field stays.
export function editsLeft<T extends Record<string | number, Record<string, string | undefined>>>(
  now: T,
  sent: T,
): T {
  const left: Record<string, Record<string, string | undefined>> = { ...now };
  for (const [key, fields] of Object.entries(sent)) {
    const kept = Object.entries(left[key] ?? {}).filter(
      ([field, value]) => value !== fields[field],
    );
    if (kept.length === 0) delete left[key];
    else left[key] = Object.fromEntries(kept);
  }
  return left as T;
}

export interface QcForm {
  stage: "inline" | "final";
  result: "pass" | "fail";
  aql_level: string;
  note: string;
}

export const emptyQcForm: QcForm = { stage: "final", result: "pass", aql_level: "", note: "" };

export function qcBody(form: QcForm): QcBody {
  const body: QcBody = { stage: form.stage, result: form.result };
  if (form.aql_level.trim() !== "") body.aql_level = form.aql_level;
  if (form.note.trim() !== "") body.note = form.note;
  return body;
}

// A check names its checker, who may hold any role: the QC form is offered to
// an acting user of the workspace's list who is not disabled.
export function mayRecordQc(actingUser: UserRecord | null): boolean {
  return actingUser !== null && !actingUser.disabled;
}

// The sentence after a QC record, from the core's answer: the vendor's fail
// count and blacklist when a final fail was written, and the order's status as
// the core left it — a check moves the order only from QC pending, so the
// sentence never says it moved when the reply says it did not.
export function qcMessage(reply: QcRecorded | null, form: QcForm): string {
  const vendorQc = reply?.qc_outcome?.vendor_qc;
  const vendor = reply?.vendor_name ?? "the vendor";
  const status = reply?.qc_outcome?.order_status ?? reply?.status ?? "";
  const stays = `the order stays ${statusLabel(status)}`;
  if (vendorQc) {
    const rework = status === "qc_failed";
    return vendorQc.blacklisted_now
      ? `Final QC fail recorded — that is fail #${vendorQc.fail_count} for ${vendor}. They are now BLACKLISTED, ${rework ? "and the order is back in rework." : `and ${stays}.`}`
      : `Final QC fail recorded — fail #${vendorQc.fail_count} for ${vendor}; ${rework ? "the order loops back for rework." : `${stays}.`}`;
  }
  if (form.stage === "final" && form.result === "pass") {
    return status === "ready"
      ? "Final QC passed ✓ — the order is Ready."
      : `Final QC pass recorded ✓ — ${stays}; only an order at QC pending moves to Ready.`;
  }
  return "QC check recorded ✓";
}

// The sentence after a lifecycle move, from the status the core answered.
export function movedMessage(reply: ProductionOrder): string {
  return `Order moved to ${statusLabel(reply.status)} ✓`;
}

// The sentence after the pin moved, naming the version the core answered.
export function pinMovedMessage(reply: ProductionOrder): string {
  const label = reply.version?.version_label;
  return label
    ? `Order moved to pack version ${label} ✓ — the move is audit-logged.`
    : "Order moved to the picked pack version ✓ — the move is audit-logged.";
}

// After a list read: the selected order while listed, else the first, else
// none. An order whose card holds edits not saved (`holds`) stays selected
// though a change took it out of the list: the list drops no typed work.
export function settleOrder(
  rows: ProductionOrderRow[],
  selected: number | null,
  holds = false,
): number | null {
  if (selected !== null && (holds || rows.some((row) => row.id === selected))) return selected;
  return rows[0]?.id ?? null;
}
