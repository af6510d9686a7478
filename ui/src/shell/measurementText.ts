// A measurement as people type it, read as the core reads a chart's cells
// (core/text/measurement_text.hpp, the same forms): a plain decimal ("27",
// "27.5", "-0.5") or a fraction: "27 1/2", "27-1/2", "27½", "27 ½", "1/2",
// "½". One optional sign leads; spaces and tabs around are ignored; a
// fraction after a whole number is below 1; a denominator is never 0.

import { UNREAD_NUMBER } from "../api/money";

const VULGAR: Record<string, number> = {
  "½": 1 / 2,
  "⅓": 1 / 3,
  "⅔": 2 / 3,
  "¼": 1 / 4,
  "¾": 3 / 4,
  "⅕": 1 / 5,
  "⅖": 2 / 5,
  "⅗": 3 / 5,
  "⅘": 4 / 5,
  "⅙": 1 / 6,
  "⅚": 5 / 6,
  "⅐": 1 / 7,
  "⅛": 1 / 8,
  "⅜": 3 / 8,
  "⅝": 5 / 8,
  "⅞": 7 / 8,
  "⅑": 1 / 9,
  "⅒": 1 / 10,
};
const GLYPHS = Object.keys(VULGAR).join("");

export interface Measurement {
  value: number;
  // The typed text without its surrounding blanks, when written as a fraction.
  display: string | null;
}

// Digits as a number; null when there are too many to hold.
function whole(digits: string): number | null {
  const n = Number(digits);
  return Number.isFinite(n) ? n : null;
}

function unsigned(body: string): { value: number; fraction: boolean } | null {
  let m = /^(\d+)(\.\d+)?$/.exec(body);
  if (m) return { value: Number(body), fraction: false };
  if (Object.hasOwn(VULGAR, body)) return { value: VULGAR[body], fraction: true };
  m = /^(\d+)\/(\d+)$/.exec(body);
  if (m) {
    const [num, den] = [whole(m[1]), whole(m[2])];
    if (num === null || den === null || den === 0) return null;
    return { value: num / den, fraction: true };
  }
  m = new RegExp(`^(\\d+)(?:-|[ \\t]*)([${GLYPHS}])$`, "u").exec(body);
  if (m) {
    const n = whole(m[1]);
    return n === null ? null : { value: n + VULGAR[m[2]], fraction: true };
  }
  m = /^(\d+)(?:-|[ \t]+)(\d+)\/(\d+)$/.exec(body);
  if (m) {
    const [n, num, den] = [whole(m[1]), whole(m[2]), whole(m[3])];
    // A proper fraction only, so never over 0.
    if (n === null || num === null || den === null || !(num < den)) return null;
    return { value: n + num / den, fraction: true };
  }
  return null;
}

// Null for anything else: "abc", "", "1/0", "27 1/2/3", "27 3/2", "1e3", ".5".
export function readMeasurement(text: string): Measurement | null {
  const trimmed = text.replace(/^[ \t]+|[ \t]+$/g, "");
  const signed = /^[+-]/.test(trimmed);
  const read = unsigned(signed ? trimmed.slice(1) : trimmed);
  if (!read || !Number.isFinite(read.value)) return null;
  return {
    value: trimmed.startsWith("-") ? -read.value : read.value,
    display: read.fraction ? trimmed : null,
  };
}

// A measurement field as a save reads it, typed or as loaded: "blank" when
// nothing is in it, a number as loaded as that number, a text through the
// reader above, null when the text is no measurement.
export function readMeasureField(field: unknown): Measurement | "blank" | null {
  if (field === undefined || field === null) return "blank";
  if (typeof field === "number")
    return Number.isFinite(field) ? { value: field, display: null } : null;
  const typed = String(field);
  return typed.trim() === "" ? "blank" : readMeasurement(typed);
}

// One field a save refused: "{what}, {where}: “{typed}”", e.g. "Chest, size M: “abc”".
// A box whose text the browser could not read is named without it.
export function unreadField(what: string, where: string, typed: unknown): string {
  if (typed === UNREAD_NUMBER) return `${what}, ${where}`;
  return `${what}, ${where}: “${String(typed)}”`;
}

// Why a save sent nothing: every field that is no measurement, named.
export function unreadMeasurementsMessage(fields: string[]): string {
  return `Not a number, so nothing was saved: ${fields.join("; ")}. Type measurements as 27.5, 27 1/2 or 27½.`;
}

// Reads a save's measurement fields one by one and remembers those that are
// none, so that `check` refuses the save naming every one of them at once.
export class MeasureFields {
  private readonly unread: string[] = [];

  // The field's measurement; null when it is blank or no measurement.
  read(field: unknown, what: string, where: string): Measurement | null {
    const read = readMeasureField(field);
    if (read === null) this.unread.push(unreadField(what, where, field));
    return read === null || read === "blank" ? null : read;
  }

  // The field's number, for a stored column that keeps no display form: "3/8"
  // is 0.375. Null when blank or no measurement, as for `read`.
  number(field: unknown, what: string, where: string): number | null {
    return this.read(field, what, where)?.value ?? null;
  }

  // Throws the refusal when a field read was no measurement.
  check(): void {
    if (this.unread.length > 0) throw new Error(unreadMeasurementsMessage(this.unread));
  }
}
