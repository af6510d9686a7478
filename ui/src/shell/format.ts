// Number and size texts shared by the screens (money is in money.ts).

export function formatCount(n: number | null | undefined): string {
  return (typeof n === "number" && Number.isFinite(n) ? n : 0).toLocaleString("en-US");
}

export function formatBytes(n: unknown): string {
  if (typeof n !== "number" || Number.isNaN(n)) return "";
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / 1048576).toFixed(1)} MB`;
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
