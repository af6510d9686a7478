// The rules the Trends and Prices tabs draw with: typed taka as minor units,
// the competitor slots' letters, a trend's source tag, a pack's line and the
// styles an item may be linked to.
import type { CompItem, Trend, TrendPack } from "../../api/rnd";
import type { Choice } from "../../shell/fields";
import type { Style } from "../../api/replies";
import { readAmount } from "../../api/money";

// Typed taka as the minor units the screen sends: 100 to the taka, halves
// rounded up (12.345 gives 1235), read digit by digit so no binary fraction
// moves a half. None for an empty field, text that is no number, or a
// figure below zero.
export function takaAtLeastZero(text: string): number | null {
  const reading = readAmount(text);
  return reading.ok && reading.value !== null && reading.value >= 0 ? reading.value : null;
}

// The four anonymous competitors; no competitor's name is ever kept.
export const SLOTS = [1, 2, 3, 4] as const;

export function slotLetter(slot: number): string {
  return "ABCD".charAt(slot - 1);
}

export function trendSourceTag(trend: Pick<Trend, "source" | "pack_label">): string {
  if (trend.source !== "pack") return "Spotted by you";
  return `From ${trend.pack_label ?? "a Trend Pack"}`;
}

// What follows a pack's bold label in the list of imported packs.
export function packDetails(pack: TrendPack): string {
  return [
    `${pack.period_label ? ` — ${pack.period_label}` : ""} · ${pack.trend_count} trends at import`,
    pack.source_file ? ` · from ${pack.source_file}` : "",
    ` · ${pack.created_at.slice(0, 10)}`,
  ].join("");
}

// A season id from the shell or from a list's value as the core's integer
// id; none for anything else (a demo season's text id, an empty choice).
export function seasonIdOf(id: number | string | null): number | null {
  const value = typeof id === "string" && id.trim() !== "" ? Number(id) : id;
  return typeof value === "number" && Number.isInteger(value) ? value : null;
}

export const NO_STYLE = "";

export function styleChoice(style: { id: number; code: string; name: string }): Choice {
  return [String(style.id), `${style.code} — ${style.name}`];
}

// The picked season's styles, and the item's own style when it sits in
// another season, so the list always shows what the item is linked to.
export function linkChoices(styles: Style[], item: Pick<CompItem, "style">): Choice[] {
  const choices = styles.map(styleChoice);
  const own = item.style;
  if (own && !styles.some((style) => style.id === own.id)) choices.push(styleChoice(own));
  return choices;
}

export function ourPriceHint(source: string): string {
  if (source === "style") return "(from the Style record)";
  if (source === "override") return "(your typed figure)";
  return "(link a style or type a figure)";
}
