// Money in the interface: the core keeps amounts as integer minor units
// (`_minor` fields). Typed amounts are read digit by digit, never through a
// binary fraction, and every screen prints amounts through `formatMoney`.

// What a typed number reads as: nothing typed (null), a value, or text that is
// no number, which a save refuses rather than clearing the stored value.
export type Reading = { ok: true; value: number | null } | { ok: false };

// The text a number box holds when the browser could not read what was typed
// into it ("48e", "-", "1e+": it hands over "" with `validity.badInput` set).
// No reader takes it for a number, nor for a blank, so a save refuses it
// instead of clearing the stored value. (Exported as a list: see the bounds.)
const UNREAD_NUMBER = "\u{FFFD}";
export { UNREAD_NUMBER };

interface Decimal {
  negative: boolean;
  whole: string;
  fraction: string;
}

// A plain decimal: an optional sign, digits (grouped by commas in threes or
// not grouped at all), an optional fraction; blanks around it ignored.
// "1,234.56" and ".5" read; "1,5", "1e3", "0x10" and "Infinity" do not.
export function readDecimalText(text: string): Decimal | null | "invalid" {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  const match = /^([+-]?)(\d{1,3}(?:,\d{3})+|\d+)?(?:\.(\d*))?$/.exec(trimmed);
  if (!match) return "invalid";
  const whole = (match[2] ?? "").replace(/,/g, "");
  const fraction = match[3] ?? "";
  if (whole === "" && fraction === "") return "invalid";
  return { negative: match[1] === "-", whole: whole || "0", fraction };
}

// The core's money bound: no amount beyond ±10^15 minor units is kept, so
// that every sum of amounts fits in 64 bits. Every integer within it is exact
// as a JavaScript number (below 2^53).
const MONEY_BOUND_MINOR = 10n ** 15n;

// The typed number times 10^places, rounded half away from zero. Worked on the
// digits, so 12.345 gives 1235 and 1.005 gives 101 (binary fractions would not).
// Beyond the money bound it reads as nothing the core would keep: refused, so
// that "200000000000000000" is never sent as a number past 64 bits.
export function readScaled(text: string, places: number): Reading {
  const decimal = readDecimalText(text);
  if (decimal === null) return { ok: true, value: null };
  if (decimal === "invalid") return { ok: false };
  const kept = decimal.fraction.slice(0, places).padEnd(places, "0");
  const roundUp = (decimal.fraction[places] ?? "0") >= "5";
  const magnitude = BigInt(decimal.whole + kept) + (roundUp ? 1n : 0n);
  if (magnitude > MONEY_BOUND_MINOR) return { ok: false };
  return { ok: true, value: Number(decimal.negative ? -magnitude : magnitude) };
}

// The bounds of a typed whole number, as the core keeps them: pieces in one
// row (a quantity, a ratio, a packet's or an order's total) at most 10^9;
// any other count, volume or target at most the money bound, so that a sum
// of them fits 64 bits. Both are exact as JavaScript numbers. (Exported as a
// list: an `export const` of this folder is taken for a client route.)
const PIECE_BOUND = 10 ** 9;
const WHOLE_BOUND = Number(MONEY_BOUND_MINOR);
export { PIECE_BOUND, WHOLE_BOUND };

// A typed whole number: nothing typed (null), the integer, or refused — text
// that is no number, a fraction ("12.5"; "12.0" is 12), or a number beyond
// ±bound, so that "100000000000000000000" is never sent as a float.
export function readWhole(text: string, bound: number = WHOLE_BOUND): Reading {
  const decimal = readDecimalText(text);
  if (decimal === null) return { ok: true, value: null };
  if (decimal === "invalid" || /[^0]/.test(decimal.fraction)) return { ok: false };
  const magnitude = BigInt(decimal.whole);
  if (magnitude > BigInt(bound)) return { ok: false };
  return { ok: true, value: Number(decimal.negative ? -magnitude : magnitude) };
}

// What stops a save when a whole-number field's text is not kept: a fraction
// is said as such, anything else as notANumber says it.
export function notAWholeNumber(label: string, typed: string): string {
  const decimal = readDecimalText(typed);
  if (decimal !== null && decimal !== "invalid" && /[^0]/.test(decimal.fraction))
    return `${label} is not a whole number: ${typed.trim()}`;
  return notANumber(label, typed);
}

// A whole-number field as a save reads it: null when blank; a text it cannot
// keep throws the sentence naming the field, so nothing is sent.
export function wholeField(
  text: string,
  label: string,
  bound: number = WHOLE_BOUND,
): number | null {
  const reading = readWhole(text, bound);
  if (!reading.ok) throw new Error(notAWholeNumber(label, text));
  return reading.value;
}

// A typed count or volume: as readWhole, with a number below zero refused too.
export function readCount(text: string, bound: number = WHOLE_BOUND): Reading {
  const reading = readWhole(text, bound);
  return reading.ok && reading.value !== null && reading.value < 0 ? { ok: false } : reading;
}

// What stops a save when a count's text is not kept: a number below zero
// (within ±bound) is said as such, anything else as notAWholeNumber says it.
export function notACount(label: string, typed: string, bound: number = WHOLE_BOUND): string {
  const reading = readWhole(typed, bound);
  if (reading.ok && reading.value !== null && reading.value < 0)
    return `${label} cannot be negative: ${typed.trim()}`;
  return notAWholeNumber(label, typed);
}

// A count or volume as a save reads it: null when blank; a text readCount
// refuses throws the sentence naming the field, so nothing is sent (never 0,
// never left out).
export function countField(
  text: string,
  label: string,
  bound: number = WHOLE_BOUND,
): number | null {
  const reading = readCount(text, bound);
  if (!reading.ok) throw new Error(notACount(label, text, bound));
  return reading.value;
}

// An amount typed in whole currency units, as minor units.
export function readAmount(text: string): Reading {
  return readScaled(text, 2);
}

// What stops a save when a field's text is no number the program keeps,
// naming the field: no number at all, or one beyond what is kept.
export function notANumber(label: string, typed: string): string {
  if (typed === UNREAD_NUMBER) return `${label} is not a number`;
  const decimal = readDecimalText(typed);
  if (decimal !== null && decimal !== "invalid")
    return `${label} is too large to keep: ${typed.trim()}`;
  return `${label} is not a number: ${typed.trim()}`;
}

// A money field as a save reads it: minor units, null when blank. A text that
// is no amount ("1e3", "12,5", "৳1800"), or one beyond the money bound, is
// never sent as none: it throws the sentence naming the field, so the save
// stops before anything is sent.
export function moneyField(text: string, label: string): number | null {
  const reading = readAmount(text);
  if (!reading.ok) throw new Error(notANumber(label, text));
  return reading.value;
}

// A stored integer divided by 10^places as plain text ("12.5", "0.05", "-3");
// empty when there is none.
export function unscaledText(value: number | null | undefined, places: number): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "";
  const digits = BigInt(Math.abs(Math.trunc(value)))
    .toString()
    .padStart(places + 1, "0");
  const whole = digits.slice(0, digits.length - places);
  const fraction = digits.slice(digits.length - places).replace(/0+$/, "");
  return `${value < 0 ? "-" : ""}${whole}${fraction ? `.${fraction}` : ""}`;
}

// Minor units as an input's text in whole units ("12.5"), read back by readAmount.
export function amountText(minor: number | null | undefined): string {
  return unscaledText(minor, 2);
}

// Whether the cents always show ("2,500.00") or only when there are any ("2,500", "2,500.5").
export type Cents = "always" | "when-any";

// Minor units as "1,234.50 BDT" (grouped, the currency after it when given);
// "—" when absent.
export function formatMoney(
  minor: number | null | undefined,
  currency?: string | null,
  cents: Cents = "always",
): string {
  if (typeof minor !== "number" || !Number.isFinite(minor)) return "—";
  const magnitude = Math.abs(Math.round(minor));
  const whole = Math.floor(magnitude / 100).toLocaleString("en-US");
  let fraction = String(magnitude % 100).padStart(2, "0");
  if (cents === "when-any") fraction = fraction.replace(/0+$/, "");
  const amount = `${minor < 0 && magnitude > 0 ? "-" : ""}${whole}${fraction ? `.${fraction}` : ""}`;
  return currency ? `${amount} ${currency}` : amount;
}

// The typed number as a value.
export function readNumber(text: string): Reading {
  const decimal = readDecimalText(text);
  if (decimal === null) return { ok: true, value: null };
  if (decimal === "invalid") return { ok: false };
  const value = Number(`${decimal.negative ? "-" : ""}${decimal.whole}.${decimal.fraction || "0"}`);
  return Number.isFinite(value) ? { ok: true, value } : { ok: false };
}
