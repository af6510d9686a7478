// The Season Planner's rules that need no page: which season stays chosen and
// how the share and unit target fields read, and a new style's refusal.
import { ApiError } from "../../api/transport";
import { notAWholeNumber, readWhole } from "../../api/money";
import { readDecimal } from "../../shell/format";
import type { Category, SeasonRecord } from "../../api/replies";

// The choice stays while listed, else the first active season, else the first.
export function settlePlannerChoice(
  list: SeasonRecord[],
  chosen: number | string | null,
): number | string | null {
  if (chosen !== null && list.some((season) => season.id === chosen)) return chosen;
  const active = list.find((season) => season.status === "active");
  return active?.id ?? list[0]?.id ?? null;
}

// A share text as a number: empty is 0; null when not a number (the box's
// text the browser could not read included) or out of 0..100.
export function parseShare(text: string): number | null {
  const value = text.trim() === "" ? 0 : readDecimal(text);
  if (value === null || value < 0 || value > 100) return null;
  return value;
}

// The shares a mix save sends, each category whose typed share differs from
// the stored one, or the refusal of the first share that does not read: every
// share is read before the first is sent, so a refused save stores none.
export function mixChanges(
  categories: Pick<Category, "id" | "name" | "share_pct">[],
  shares: Record<number, string>,
): { changes: { id: number; share_pct: number }[] } | { problem: string } {
  const changes: { id: number; share_pct: number }[] = [];
  for (const category of categories) {
    const value = parseShare(shares[category.id] ?? "");
    if (value === null) return { problem: `Share for ${category.name} must be between 0 and 100.` };
    if (value !== category.share_pct) changes.push({ id: category.id, share_pct: value });
  }
  return { changes };
}

// The unit target text: undefined when invalid (a fraction of a piece, or
// beyond what the core keeps, included), null when empty.
export function parseUnitTarget(text: string): number | null | undefined {
  if (text.trim() === "") return null;
  const value = readDecimal(text);
  if (value === null || value < 0) return undefined;
  const whole = readWhole(text);
  return whole.ok ? whole.value : undefined;
}

// Why a unit target is not sent: a fraction, or a number beyond the bound,
// named as any whole-number field names it; anything else in the planner's words.
export function unitTargetProblem(text: string): string {
  const value = readDecimal(text);
  if (value !== null && value >= 0) return notAWholeNumber("Unit target (pieces)", text);
  return "The unit target must be a number of pieces, 0 or more.";
}

// A new style's refusal in the planner's words: the core refuses a second
// style of one code in a season as a conflict of its unique key, which reads
// as the database's words; any other refusal stays as the core said it.
export function styleRefusal(code: string) {
  return (message: string, failure: unknown): string =>
    failure instanceof ApiError && failure.code === "conflict"
      ? `This season already has a style with the code “${code}” — give the new style a code of its own.`
      : message;
}
