// How a pack's version and a vendor read in lists: the Tech Pack Lab's rows
// and the RFQ panels' sends show them alike.
import { formatMoney } from "../api/money";
import type { PackView } from "../api/replies";

// A value as text; nothing reads as "".
function shown(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function versionLabel(doc: PackView | null | undefined, fallback?: string | null): string {
  return shown(doc?.version?.version_label) || shown(fallback) || "v1";
}

// A vendor's sample cost is minor units, shown as money like every other amount.
export function vendorOption(
  vendor: {
    name?: string;
    city?: string;
    country?: string;
    source?: string;
    sample_cost?: number | null;
  },
  withCost: boolean,
): string {
  const place = shown(vendor.city) || shown(vendor.country);
  const source = vendor.source === "service" ? "live programme" : "local, this PC only";
  let label = `${shown(vendor.name)} — ${place} (${source})`;
  if (withCost && typeof vendor.sample_cost === "number" && Number.isFinite(vendor.sample_cost)) {
    label += ` · sample ৳ ${formatMoney(vendor.sample_cost, null, "when-any")}`;
  }
  return label;
}
