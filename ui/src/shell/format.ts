// Number, size and money texts shared by the screens.

export function formatCount(n: number | null | undefined): string {
  return (typeof n === "number" && Number.isFinite(n) ? n : 0).toLocaleString("en-US");
}

export function formatBytes(n: unknown): string {
  if (typeof n !== "number" || Number.isNaN(n)) return "";
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
}

// Minor units as "1,234.50 BDT"; "—" when absent.
export function formatMoney(minor: number | null | undefined, currency?: string | null): string {
  if (typeof minor !== "number" || !Number.isFinite(minor)) return "—";
  const amount = (minor / 100).toLocaleString("en-US", {
    minimumFractionDigits: 2,
    maximumFractionDigits: 2,
  });
  return currency ? `${amount} ${currency}` : amount;
}

// A typed number in plain decimal form: an optional sign, digits and an
// optional fraction, blanks around it ignored. Null for anything else ("0x10",
// "1e3", "Infinity", ".5", "") and for digits too many to hold.
export function readDecimal(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[+-]?\d+(\.\d+)?$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

// A typed amount in whole units as minor units; null for empty or not a number.
export function toMinor(text: string): number | null {
  if (text.trim() === "") return null;
  const value = Number(text);
  if (!Number.isFinite(value)) return null;
  return Math.round(value * 100);
}
