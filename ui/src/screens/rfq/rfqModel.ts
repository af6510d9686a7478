// The RFQ packets panel's rules that need no page: the packet view as the
// core answers it, the bodies of composing, the grid, the terms and a quote,
// and the texts of recipients, dispatches and sends.
import type {
  Dispatch,
  OutboxRow,
  PackVersion,
  PacketView,
  Quote,
  Recipient,
  SendSummary,
  SyncSummary,
  ThreadMessage,
} from "../../api/replies";

// The packet records as the core answers them live with the other replies.
export type {
  Dispatch,
  OutboxRow,
  PacketEvent,
  PacketExport,
  PacketRow,
  PacketView,
  QuantityRow,
  Quote,
  Recipient,
  SendSummary,
  SyncSummary,
  Thread,
  ThreadMessage,
} from "../../api/replies";
import type { ComposeBody, QuantitiesBody, QuoteBody, TermsBody } from "../../api/rfq";
import {
  formatMoney,
  notACount,
  notANumber,
  PIECE_BOUND,
  readAmount,
  readCount,
  WHOLE_BOUND,
} from "../../api/money";

export const PACKET_TYPES = [
  ["sample", "Sample"],
  ["bulk", "Bulk"],
  ["sample_and_bulk", "Sample + bulk"],
] as const;

// The outcomes a user may record; "sent" comes only from a send.
export const OUTCOMES = [
  "queued",
  "exported",
  "failed",
  "accepted",
  "declined",
  "in production",
  "completed",
] as const;

export interface VendorChoice {
  id: number;
  name: string;
  kind?: string | null;
  source?: string | null;
}

export interface ComposeForm {
  version: string;
  type: string;
  total: string;
  sheet: string;
  // Null until typed: the field then shows, and sends, composeCurrency's default.
  currency: string | null;
  terms: string;
  notes: string;
  due: string;
}

export const blankCompose: ComposeForm = {
  version: "",
  type: "sample",
  total: "",
  sheet: "",
  currency: null,
  terms: "",
  notes: "",
  due: "",
};

// The edition's currency, which a new cost sheet and a pay band also start with.
export const WORKSPACE_CURRENCY = "BDT";

// The packet's currency as the form shows and sends it: what was typed, else
// the chosen cost sheet's (the core's own default), else the workspace's.
export function composeCurrency(
  form: Pick<ComposeForm, "currency" | "sheet">,
  sheets: { id: number; currency?: string | null }[],
): string {
  if (form.currency !== null) return form.currency;
  const sheetCurrency = sheets.find((one) => String(one.id) === form.sheet)?.currency ?? "";
  return sheetCurrency.trim() !== "" ? sheetCurrency : WORKSPACE_CURRENCY;
}

export interface QuoteForm {
  unit_cost: string;
  lead_days: string;
  moq: string;
  note: string;
}

export const blankQuote: QuoteForm = { unit_cost: "", lead_days: "", moq: "", note: "" };

export function versionLabelOf(version: PackVersion): string {
  return version.version_label || `v${version.version_no ?? ""}`;
}

export function frozenVersionOption(version: PackVersion): string {
  const label = versionLabelOf(version);
  return version.lifecycle_status ? `${label} — ${version.lifecycle_status}` : label;
}

// The last frozen version, while none is chosen.
export function lastFrozenId(versions: PackVersion[]): string {
  const frozen = versions.filter((version) => version.is_frozen);
  return frozen.length ? String(frozen[frozen.length - 1].id) : "";
}

// The frozen version's lifecycle and seal: from the view, else from the pack's versions.
export function packetVersionFacts(
  view: PacketView,
  versions: PackVersion[],
): { lifecycle: string; seal: string } {
  const version = versions.find((one) => one.id === view.version_id);
  return {
    lifecycle: view.version_lifecycle_status ?? version?.lifecycle_status ?? "",
    seal: view.pack_snapshot_hash ?? version?.snapshot_hash ?? "",
  };
}

export function isEditablePacket(view: PacketView | null, canEdit: boolean): boolean {
  return Boolean(view) && canEdit && !["sent", "closed", "cancelled"].includes(view!.status);
}

export function eligibleRecipients(view: PacketView | null): Recipient[] {
  return (view?.recipients ?? []).filter((r) => ["draft", "queued", "exported"].includes(r.status));
}

export function isServiceRecipient(recipient: Recipient, vendors: VendorChoice[]): boolean {
  if (recipient.external_job_id) return true;
  return vendors.find((vendor) => vendor.id === recipient.vendor_id)?.source === "service";
}

// A body or the first entry that is no number.
// A body that was built from the form, or the first entry that is no number.
export type Built<T> = { body: T } | { problem: string };

// A body that was built, else its problem as the failure the action shows.
export function bodyOf<T>(built: Built<T>): T {
  if ("problem" in built) throw new Error(built.problem);
  return built.body;
}

// The typed count (pieces, a ratio, days), none when empty, or the problem
// to show: a fraction, a number below zero (the core would take a ratio below
// zero for the size's own and say it saved), or one beyond what the core keeps
// for it, is never sent.
function numberField(text: string, label: string, bound = WHOLE_BOUND): number | null | string {
  const reading = readCount(text, bound);
  return reading.ok ? reading.value : notACount(label, text, bound);
}

export function composeBody(form: ComposeForm): Built<ComposeBody> {
  const body: ComposeBody = { version_id: Number(form.version), packet_type: form.type };
  const total = numberField(form.total, "Total quantity", PIECE_BOUND);
  if (typeof total === "string") return { problem: total };
  if (total !== null) body.quantity_total = total;
  if (form.sheet !== "") body.cost_sheet_id = Number(form.sheet);
  const texts = {
    currency: form.currency ?? "",
    terms: form.terms,
    notes: form.notes,
    response_due_date: form.due,
  };
  for (const [key, value] of Object.entries(texts) as [keyof typeof texts, string][])
    if (value !== "") body[key] = value;
  return { body };
}

// The grid as sent: an emptied cell, or a ratio the row came without, is 0.
export function quantitiesBody(
  grid: { colourway_id: number | null; size_label: string; ratio: string; quantity: string }[],
): Built<QuantitiesBody> {
  const quantities: QuantitiesBody["quantities"] = [];
  for (const row of grid) {
    const ratio = numberField(row.ratio, `Ratio of ${row.size_label}`, PIECE_BOUND);
    const quantity = numberField(row.quantity, `Quantity of ${row.size_label}`, PIECE_BOUND);
    if (typeof ratio === "string") return { problem: ratio };
    if (typeof quantity === "string") return { problem: quantity };
    quantities.push({
      colourway_id: row.colourway_id,
      size_label: row.size_label,
      ratio: ratio ?? 0,
      quantity: quantity ?? 0,
    });
  }
  return { body: { quantities } };
}

export function termsBody(terms: string, notes: string, due: string): TermsBody {
  return { terms, notes, response_due_date: due === "" ? null : due };
}

// Only the entered fields; the unit cost typed in major units.
export function quoteBody(form: QuoteForm): Built<QuoteBody> {
  const body: QuoteBody = {};
  if (form.unit_cost.trim() !== "") {
    const cost = readAmount(form.unit_cost);
    if (!cost.ok) return { problem: notANumber("Quote /pc", form.unit_cost) };
    body.unit_cost_minor = cost.value;
  }
  for (const [key, text, label] of [
    ["lead_days", form.lead_days, "Lead days"],
    // The core keeps a quote's minimum order as `moq`.
    ["moq", form.moq, "MOQ"],
  ] as const) {
    const value = numberField(text, label);
    if (typeof value === "string") return { problem: value };
    if (value !== null) body[key] = value;
  }
  if (form.note !== "") body.note = form.note;
  return { body };
}

function dispatchState(dispatch: Dispatch | null | undefined) {
  return {
    state: dispatch?.state ?? dispatch?.outbox?.state ?? null,
    job: dispatch?.service_job_id ?? dispatch?.outbox?.service_job_id ?? "",
    error: dispatch?.last_error ?? dispatch?.outbox?.last_error ?? null,
  };
}

// The recipient's dispatch line, or none when it has no dispatch with a state.
export function dispatchStateOf(dispatch: Dispatch | null | undefined): string | null {
  return dispatchState(dispatch).state;
}

export function dispatchLine(dispatch: Dispatch | null | undefined): string | null {
  const { state, job, error } = dispatchState(dispatch);
  let line: string;
  if (state === "queued") line = "Queued — will send when this PC is online.";
  else if (state === "sending")
    line = `Sending — service job ${job} created, pack file on its way.`;
  else if (state === "confirmed") line = `Dispatched live · service job ${job}`;
  else if (state === "failed")
    line = error ? `Dispatch failed — ${error}` : "Dispatch failed — see the send record below";
  else if (state === "abandoned") line = "Dispatch abandoned.";
  else return null;
  const synced = dispatch?.sync?.last_synced_at;
  return synced ? `${line} · Vendor status as of ${synced}` : line;
}

export function sendMessage(summary: SendSummary): string {
  const parts: string[] = [];
  if (summary.confirmed) parts.push(`${summary.confirmed} dispatched live`);
  if (summary.still_queued)
    parts.push(`${summary.still_queued} queued — will send when this PC is online`);
  if (summary.failed) parts.push(`${summary.failed} failed (see the recipient rows)`);
  if (summary.note) parts.push(summary.note);
  return parts.length ? `Send: ${parts.join(" · ")}` : "Send recorded.";
}

export function syncMessage(summary: SyncSummary | null | undefined): string {
  const parts: string[] = [];
  if (summary?.confirmed) parts.push(`${summary.confirmed} confirmed`);
  if (summary?.status_synced) parts.push(`${summary.status_synced} status update(s)`);
  if (summary?.quotes_synced) parts.push(`${summary.quotes_synced} quote(s)`);
  if (summary?.still_queued) parts.push(`${summary.still_queued} still queued`);
  if (summary?.note) parts.push(summary.note);
  return parts.length ? `Sync: ${parts.join(" · ")}` : "Sync: up to date.";
}

// Retry and abandon belong to a dispatch that is waiting or has failed.
export function dispatchActions(dispatch: Dispatch | null | undefined): {
  retry: boolean;
  abandon: boolean;
} {
  const state = dispatchStateOf(dispatch);
  return { retry: state === "failed", abandon: state === "failed" || state === "queued" };
}

// The view names a recipient's newest dispatch but not its row id: the outbox
// list (newest first) does. The view's own id wins when it carries one.
export function outboxIdFor(recipient: Recipient, rows: OutboxRow[]): number | null {
  if (typeof recipient.dispatch?.outbox_id === "number") return recipient.dispatch.outbox_id;
  let newest: number | null = null;
  for (const row of rows)
    if (row.recipient_id === recipient.id && (newest === null || row.id > newest)) newest = row.id;
  return newest;
}

// One quote as a line; the unit cost in the quote's own currency.
export function quoteLine(quote: Quote, packetCurrency: string | null): string {
  let line = `Quote: ${formatMoney(quote.unit_cost_minor, quote.currency || packetCurrency)}/pc`;
  if (typeof quote.total_cost_minor === "number")
    line += ` · total ${formatMoney(quote.total_cost_minor, packetCurrency)}`;
  if (typeof quote.lead_days === "number") line += ` · lead ${quote.lead_days} days`;
  if (typeof quote.moq === "number") line += ` · MOQ ${quote.moq}`;
  if (quote.note) line += ` · ${quote.note}`;
  return line;
}

export function mismatchText(quote: Quote, packetCurrency: string | null): string | null {
  if (!quote.currency_mismatch) return null;
  return `⚠ Quoted in ${quote.currency ?? "another currency"}, not the packet's ${packetCurrency ?? "currency"} — not compared.`;
}

export interface ComparedQuote {
  recipientId: number;
  vendor: string;
  quote: Quote;
  lowest: boolean;
}

// Each recipient's latest quote, cheapest first. Quotes in another currency
// than the packet's, or without a unit cost, are listed last and never lowest.
export function compareQuotes(view: PacketView | null): ComparedQuote[] {
  const rows: ComparedQuote[] = [];
  for (const recipient of view?.recipients ?? []) {
    const quotes = recipient.quotes ?? [];
    if (quotes.length === 0) continue;
    const latest = quotes.reduce((a, b) => (b.id > a.id ? b : a));
    rows.push({
      recipientId: recipient.id,
      vendor: recipient.vendor_name_snapshot,
      quote: latest,
      lowest: false,
    });
  }
  const comparable = (row: ComparedQuote) =>
    typeof row.quote.unit_cost_minor === "number" && !row.quote.currency_mismatch;
  rows.sort((a, b) => {
    if (comparable(a) !== comparable(b)) return comparable(a) ? -1 : 1;
    return comparable(a) ? a.quote.unit_cost_minor! - b.quote.unit_cost_minor! : 0;
  });
  const cheapest = rows.filter(comparable).map((row) => row.quote.unit_cost_minor!);
  if (cheapest.length > 1)
    for (const row of rows)
      row.lowest = comparable(row) && row.quote.unit_cost_minor === cheapest[0];
  return rows;
}

export function messageSender(message: ThreadMessage, vendorName: string): string {
  return message.sender === "vendor" ? vendorName : "You";
}
