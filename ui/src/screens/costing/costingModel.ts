// The costing panel's rules that need no page: the line types, and the texts
// of money, margins and versions (the editor's copies of a sheet and the body
// a save sends are api/costSheetBodies).
import { formatMoney } from "../../api/money";
import type { CostSheet, PackVersion } from "../../api/replies";

export const LINE_TYPES = [
  "fabric",
  "trim",
  "embroidery/print",
  "CM",
  "finishing",
  "packaging",
  "transport",
  "other",
] as const;

// "—" for none, else the basis points as a percentage with two decimals.
export function marginText(bps: number | null | undefined): string {
  return typeof bps === "number" && Number.isFinite(bps) ? `${(bps / 100).toFixed(2)}%` : "—";
}

// The editor's totals: two decimals, no currency.
export function totalText(minor: number | null | undefined): string {
  return formatMoney(minor);
}

export function statusTitle(status: string): string {
  if (status === "draft") return "Draft";
  if (status === "approved") return "Approved";
  return "Superseded";
}

export function versionOption(version: PackVersion): string {
  const label = version.version_label || `v${version.version_no ?? ""}`;
  return `${label} — ${version.is_frozen ? "frozen" : "working draft"}`;
}

// The version a new sheet starts from until one is chosen: the last frozen, else the last.
export function defaultVersionId(versions: PackVersion[]): string {
  const frozen = versions.filter((version) => version.is_frozen);
  const pick = frozen[frozen.length - 1] ?? versions[versions.length - 1];
  return pick ? String(pick.id) : "";
}

// The chosen sheet stays while listed, else the last listed one, else none.
export function settleSheet(sheets: CostSheet[], chosen: number | null): number | null {
  if (chosen !== null && sheets.some((sheet) => sheet.id === chosen)) return chosen;
  return sheets[sheets.length - 1]?.id ?? null;
}

// The message after an approval. A target price the core left uncopied (the
// sheet is in another currency than the style's price) is said, not claimed.
export function approvedSheetMessage(reply: CostSheet, setTarget: boolean): string {
  if (reply.target_price_note) return `Sheet approved ✓ — ${reply.target_price_note}.`;
  return setTarget
    ? "Sheet approved ✓ — the Style target price now holds the suggested price."
    : "Sheet approved ✓ — the Style target price was left unchanged.";
}
