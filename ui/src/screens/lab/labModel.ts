// The Tech Pack Lab's rules that need no page: value converters for request
// bodies, the row summary, positions on the flats, callout numbering and the
// bodies of the open pack card's quick edits.
import type {
  BomLine,
  Callout,
  FlatGeometry,
  FlatView,
  PackAsset,
  PackView,
  Pom,
  Point,
} from "../../api/replies";
import type { PomValueBody } from "../../api/labSectionBodies";
import { MeasureFields, type Measurement } from "../../shell/measurementText";
import { notANumber } from "../../api/money";

// An empty or missing text gives null.
export function blankToNull(value: unknown): string | null {
  if (value === undefined || value === null) return null;
  const text = String(value);
  return text === "" ? null : text;
}

// Empty, null or missing gives null; otherwise the number when finite.
export function numberOrNull(value: unknown): number | null {
  if (value === undefined || value === null || value === "") return null;
  const n = typeof value === "number" ? value : Number(String(value).trim());
  return Number.isFinite(n) ? n : null;
}

// A number box's number as a save reads it: null when blank; a text that is
// no number (one the browser could not read included) throws the refusal
// naming the field, so nothing is sent and the stored value stays.
export function numberField(value: unknown, label: string): number | null {
  const n = numberOrNull(value);
  if (n === null && text(value).trim() !== "") throw new Error(notANumber(label, text(value)));
  return n;
}

export function integerOrNull(value: unknown): number | null {
  const n = numberOrNull(value);
  return n === null ? null : Math.trunc(n);
}

export function text(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export function unitOf(doc: PackView): string {
  return text(doc.measurement_unit) || "in";
}

export function sourceLabel(source: unknown): string {
  if (source === "upload") return "Uploaded file";
  if (source === "human") return "Built by hand";
  return "Orvanta AI angle";
}

export function mainFabricLine(doc: PackView | null | undefined): BomLine | null {
  return (
    (doc?.bom ?? []).find((line) => text(line.group_name).toLowerCase() === "main fabric") ?? null
  );
}

export function mainFabricText(doc: PackView | null | undefined): string {
  const line = mainFabricLine(doc);
  if (!line || !text(line.component)) return "";
  return line.gsm !== undefined && line.gsm !== null
    ? `${line.component}, ${line.gsm} GSM`
    : text(line.component);
}

// The sizes of the production ratio: the size set's first, then the ratio's others.
export function productionRatio(doc: PackView | null | undefined): {
  sizes: string[];
  values: Record<string, unknown>;
  text: string;
} {
  const ratio = doc?.details?.production_ratio;
  if (!ratio || typeof ratio !== "object" || Array.isArray(ratio))
    return { sizes: [], values: {}, text: "" };
  const values = ratio as Record<string, unknown>;
  const set = doc?.size_set ?? [];
  const sizes = [
    ...set.filter((size) => size in values),
    ...Object.keys(values).filter((size) => !set.includes(size)),
  ];
  return { sizes, values, text: sizes.map((size) => text(values[size])).join(":") };
}

export interface PacketLike {
  packet_type?: string;
  recipients?: { status?: string }[];
}

const SENT = ["sent", "accepted", "in production", "completed"];

export function sendCounts(packets: PacketLike[]): { sample: number; bulk: number } {
  let sample = 0;
  let bulk = 0;
  for (const packet of packets) {
    const n = (packet.recipients ?? []).filter((r) => SENT.includes(text(r.status))).length;
    if (packet.packet_type !== "sample") bulk += n;
    if (packet.packet_type !== "bulk") sample += n;
  }
  return { sample, bulk };
}

export function packSummary(doc: PackView | null | undefined, packets: PacketLike[]): string {
  const sends = sendCounts(packets);
  const ratio = productionRatio(doc).text;
  const assets = doc?.assets?.length ?? 0;
  const parts = [
    mainFabricText(doc),
    assets > 0 ? `${assets} file(s) on record` : "",
    ratio ? `Ratio ${ratio}` : "",
    sends.sample > 0 ? `Sent for sample × ${sends.sample}` : "",
    sends.bulk > 0 ? `Bulk orders × ${sends.bulk}` : "",
  ].filter((part) => part !== "");
  return parts.length > 0 ? parts.join(" · ") : "—";
}

export function firstAsset(doc: PackView | null | undefined, role: string): PackAsset | null {
  return (doc?.assets ?? []).find((asset) => asset.role === role) ?? null;
}

// Flats

export const FLAT_W = 768;
export const FLAT_H = 512;

function usable(point: unknown): point is Point {
  return Array.isArray(point) && Number.isFinite(point[0]) && Number.isFinite(point[1]);
}

export function usablePoints(points: unknown): Point[] {
  return Array.isArray(points) ? points.filter(usable) : [];
}

// One polygon or a list of polygons.
export function outlinePolygons(view: FlatView | undefined): Point[][] {
  const outline = view?.outline;
  if (!Array.isArray(outline) || outline.length === 0) return [];
  if (usable(outline[0])) return [usablePoints(outline)];
  return (outline as unknown[]).map(usablePoints).filter((poly) => poly.length > 0);
}

export interface DetailPath {
  pts: Point[];
  dash: boolean;
  closed: boolean;
}

export function detailPaths(view: FlatView | undefined): DetailPath[] {
  return (view?.details ?? [])
    .map((detail) =>
      Array.isArray(detail)
        ? { pts: usablePoints(detail), dash: false, closed: false }
        : {
            pts: usablePoints(detail?.pts),
            dash: Boolean(detail?.dash),
            closed: Boolean(detail?.closed),
          },
    )
    .filter((detail) => detail.pts.length > 0);
}

export function circlesOf(view: FlatView | undefined): [number, number, number][] {
  return (view?.circles ?? []).filter(
    (c): c is [number, number, number] =>
      Array.isArray(c) && usable(c) && Number.isFinite(c[2]) && c[2] > 0,
  );
}

export function viewDrawable(view: FlatView | undefined): boolean {
  return (
    outlinePolygons(view).length > 0 || detailPaths(view).length > 0 || circlesOf(view).length > 0
  );
}

export function hasDrawableFlats(geometry: FlatGeometry | null | undefined): boolean {
  return viewDrawable(geometry?.front) || viewDrawable(geometry?.back);
}

export function pointsText(points: Point[]): string {
  return points.map(([x, y]) => `${(x * FLAT_W).toFixed(1)},${(y * FLAT_H).toFixed(1)}`).join(" ");
}

// A stored position: above 1 is a percentage; clamped to 0..1; none when empty.
export function readPosition(value: unknown): number | null {
  const n = numberOrNull(value);
  if (n === null) return null;
  const fraction = n > 1 ? n / 100 : n;
  return Math.min(1, Math.max(0, fraction));
}

export function percentText(fraction: number | null): string {
  return fraction === null ? "" : String(Math.round(fraction * 10000) / 100);
}

export function clampRound(fraction: number): number {
  return Math.round(Math.min(1, Math.max(0, fraction)) * 10000) / 10000;
}

export function nextCalloutCode(codes: unknown[]): string {
  const trimmed = codes.map((code) => text(code).trim());
  let best = 0;
  for (const code of trimmed) {
    const match = code.match(/(\d+) *$/);
    if (match) best = Math.max(best, Number(match[1]));
  }
  let candidate = best + 1;
  while (trimmed.includes(String(candidate))) candidate += 1;
  return String(candidate);
}

export function duplicateCodes(codes: unknown[]): string[] {
  const seen = new Map<string, number>();
  for (const code of codes.map((c) => text(c).trim()).filter((c) => c !== ""))
    seen.set(code, (seen.get(code) ?? 0) + 1);
  return [...seen.entries()].filter(([, n]) => n > 1).map(([code]) => code);
}

export function calloutView(callout: Pick<Callout, "view">): string {
  return text(callout.view) || "front";
}

// Quick edits

// The names the starter content and the size charts give the chest row,
// compared without case and without blanks.
const CHEST_NAMES = ["chest", "chestwidth", "chest(1/2,flat)", "bust", "bust(1/2,flat)"];

export function isChest(pom: Pom): boolean {
  return CHEST_NAMES.includes(text(pom.name).toLowerCase().replace(/\s+/g, ""));
}

// The letter code of position n (1-based) in bijective base 26: 1 is A, 26 is
// Z, 27 is AA; the code a chart row without one of its own is stored under.
export function letterCode(n: number): string {
  let code = "";
  for (let k = n; k > 0; k = Math.floor((k - 1) / 26))
    code = String.fromCharCode(65 + ((k - 1) % 26)) + code;
  return code;
}

// The first letter code (A … Z, AA …) that no POM of the pack has.
export function freePomCode(poms: Pom[]): string {
  const used = new Set(poms.map((pom) => text(pom.code)));
  for (let n = 1; ; n += 1) {
    const code = letterCode(n);
    if (!used.has(code)) return code;
  }
}

// "in" for the inch spellings, "cm" for centimetres, null for any other unit.
function unitFamily(unit: string): string | null {
  if (unit === "in" || unit === "inch" || unit === "inches") return "in";
  if (unit === "cm") return "cm";
  return null;
}

// Whether a POM is measured in another unit than the pack's, as the PDF
// decides it: a blank unit is the pack's, spellings of one unit agree, and
// any two other texts agree only when equal.
export function pomUnitDiffers(pomUnit: unknown, packUnit: string): boolean {
  const own = text(pomUnit);
  if (own.trim() === "") return false;
  const row = unitFamily(own);
  const pack = unitFamily(packUnit);
  if (row !== null || pack !== null) return row !== pack;
  return own !== packUnit;
}

// What follows each value of the row where the pack's unit is not its own:
// " {unit}", as the PDF marks it; nothing otherwise.
export function ownUnitMark(pom: Pom, packUnit: string): string {
  return pomUnitDiffers(pom.unit, packUnit) ? ` ${text(pom.unit)}` : "";
}

// The unit the chest quick edit shows its row in and stores what is typed
// in: the row's own where it is measured in another unit than the pack's
// (the rows marked with their unit elsewhere), else the pack's, in which a
// new chest row is made.
export function chestUnit(chest: Pom | null, packUnit: string): string {
  return chest && pomUnitDiffers(chest.unit, packUnit) ? text(chest.unit) : packUnit;
}

// "Chest (S/M/L): 19 / 20 / —", each value marked with the row's unit where
// it is not the pack's, as the measurement list marks it; "" with no value.
export function chestSummary(chest: Pom | null, sizes: string[], packUnit: string): string {
  const values = sizes.map((size) => pomCell(chest, size));
  if (!chest || !values.some((value) => value !== "")) return "";
  const mark = ownUnitMark(chest, packUnit);
  return `Chest (${sizes.join("/")}): ${values.map((v) => (v ? `${v}${mark}` : "—")).join(" / ")}`;
}

// "{unit}", or "{unit} unless marked" when a row is marked with its own.
export function measuredIn(poms: Pom[], packUnit: string): string {
  return poms.some((pom) => pomUnitDiffers(pom.unit, packUnit))
    ? `${packUnit} unless marked`
    : packUnit;
}

export function pomCell(pom: Pom | null | undefined, size: string): string {
  if (!pom) return "";
  const display = text(pom.display_values?.[size]);
  if (display.trim() !== "") return display;
  return text(pom.values?.[size]);
}

// A size's measure as a POM save sends it: a fraction as typed keeps its
// text; a value as loaded keeps the display text stored beside it.
export function measureBody(read: Measurement, loadedDisplay?: unknown): PomValueBody {
  const display = read.display ?? text(loadedDisplay);
  return display !== "" ? { value: read.value, display_value: display } : read.value;
}

function pomValues(pom: Pom): Record<string, unknown> {
  const values: Record<string, unknown> = {};
  for (const [size, value] of Object.entries(pom.values ?? {})) {
    const display = pom.display_values?.[size];
    values[size] =
      display !== undefined && display !== null && display !== ""
        ? { value, display_value: display }
        : value;
  }
  return values;
}

// A POM as read, for a whole-section save.
export function pomAsRead(pom: Pom, doc: PackView): Record<string, unknown> {
  return {
    code: blankToNull(pom.code),
    name: blankToNull(pom.name),
    method: text(pom.method),
    unit: text(pom.unit) || text(doc.measurement_unit) || "in",
    // The stored base, a blank one too: a row the save does not touch keeps it.
    base_size: text(pom.base_size),
    tolerance_value: numberOrNull(pom.tolerance_value),
    tolerance_unit: blankToNull(pom.tolerance_unit),
    grade_value: numberOrNull(pom.grade_value),
    grade_rule: blankToNull(pom.grade_rule),
    graded: Boolean(pom.graded),
    half_measure: Boolean(pom.half_measure),
    pom_kind: blankToNull(pom.pom_kind),
    measurement_condition: blankToNull(pom.measurement_condition),
    values: pomValues(pom),
    diagram_view: blankToNull(pom.diagram_view),
    diagram_x: numberOrNull(pom.diagram_x),
    diagram_y: numberOrNull(pom.diagram_y),
    diagram_x2: numberOrNull(pom.diagram_x2),
    diagram_y2: numberOrNull(pom.diagram_y2),
    diagram_label_side: blankToNull(pom.diagram_label_side),
  };
}

// The body of "Save measurements": only the first chest POM is replaced; every
// other POM, a second "chest" among them, goes back as read. A new chest POM
// takes a code no other POM has. Each size reads through the one measurement
// reader ("16 1/2" goes as 16.5 shown as typed); an input left as it came
// goes back as stored; a text that is no measurement throws the refusal.
export function chestSaveBody(
  doc: PackView,
  inputs: Record<string, string>,
): { poms: Record<string, unknown>[] } {
  const sizes = doc.size_set ?? [];
  const poms = doc.poms ?? [];
  const chestIndex = poms.findIndex(isChest);
  const chest = chestIndex >= 0 ? poms[chestIndex] : null;
  const stored = chest ? pomValues(chest) : {};
  const fields = new MeasureFields();
  const values: Record<string, unknown> = {};
  for (const size of sizes) {
    const typed = text(inputs[size]);
    const kept = chest?.values?.[size];
    if (kept !== undefined && kept !== null && typed === pomCell(chest, size)) {
      values[size] = stored[size];
      continue;
    }
    const read = fields.read(typed, text(chest?.name) || "Chest", `size ${size}`);
    if (read) values[size] = measureBody(read);
  }
  fields.check();
  const list = poms.map((pom, index) =>
    index === chestIndex ? { ...pomAsRead(pom, doc), values } : pomAsRead(pom, doc),
  );
  if (chestIndex < 0 && Object.keys(values).length > 0) {
    list.unshift({
      code: freePomCode(poms),
      name: "Chest",
      method: "1/2 chest, 1in below armhole",
      unit: text(doc.measurement_unit) || "in",
      base_size: text(doc.base_size) || (sizes.length > 1 ? sizes[1] : (sizes[0] ?? null)),
      tolerance_value: null,
      tolerance_unit: null,
      grade_value: null,
      grade_rule: null,
      graded: true,
      half_measure: true,
      pom_kind: "garment",
      measurement_condition: null,
      values,
      diagram_view: null,
      diagram_x: null,
      diagram_y: null,
      diagram_x2: null,
      diagram_y2: null,
      diagram_label_side: null,
    });
  }
  return { poms: list.map((pom, index) => ({ ...pom, sort_order: index })) };
}

export function bomLineAsRead(line: BomLine, index: number): Record<string, unknown> {
  return {
    line_code: line.line_code ?? null,
    group_name: line.group_name ?? null,
    component: line.component ?? null,
    specification: text(line.specification),
    composition: line.composition ?? null,
    gsm: line.gsm ?? null,
    colour: line.colour ?? null,
    colourway_id: line.colourway_id ?? null,
    supplier_name: line.supplier_name ?? null,
    supplier_ref: line.supplier_ref ?? null,
    vendor_id: line.vendor_id ?? null,
    placement: text(line.placement),
    consumption_per_pc: line.consumption_per_pc ?? null,
    unit: text(line.unit),
    colour_mode: line.colour_mode ?? null,
    fabric_construction: line.fabric_construction ?? null,
    finish: line.finish ?? null,
    gsm_tolerance: line.gsm_tolerance ?? null,
    shrinkage_limit_pct: line.shrinkage_limit_pct ?? null,
    dimension_spec: line.dimension_spec ?? null,
    swatch_ref: line.swatch_ref ?? null,
    wastage_pct: numberOrNull(line.wastage_pct) ?? 0,
    unit_cost_minor: line.unit_cost_minor ?? null,
    currency: line.currency ?? null,
    approval_status: text(line.approval_status) || "pending",
    sort_order: index,
  };
}

export interface FabricInputs {
  component: string;
  gsm: string;
  composition: string;
}

export function fabricSaveBody(
  doc: PackView,
  inputs: FabricInputs,
): { bom: Record<string, unknown>[] } {
  const lines = (doc.bom ?? []).map(bomLineAsRead);
  const typed = {
    component: inputs.component.trim(),
    gsm: numberOrNull(inputs.gsm),
    composition: blankToNull(inputs.composition),
  };
  const index = (doc.bom ?? []).findIndex(
    (line) => text(line.group_name).toLowerCase() === "main fabric",
  );
  if (index >= 0) {
    lines[index] = { ...lines[index], ...typed };
    return { bom: lines };
  }
  if (typed.component === "") return { bom: lines };
  const fresh: Record<string, unknown> = {
    ...Object.fromEntries(Object.keys(bomLineAsRead({}, 0)).map((key) => [key, null])),
    line_code: "F1",
    group_name: "Main Fabric",
    specification: "",
    placement: "Body",
    unit: "m",
    colour_mode: "per_colourway",
    wastage_pct: 0,
    currency: "BDT",
    approval_status: "pending",
    ...typed,
  };
  return { bom: [fresh, ...lines].map((line, i) => ({ ...line, sort_order: i })) };
}

// The care library the wash care is chosen from: each entry's text with the
// care symbols that say the same, under the entry's id. The first is the care
// a new pack starts with.
export interface CareEntry {
  id: string;
  text: string;
  symbols: string[];
}
export const CARE_LIBRARY: readonly CareEntry[] = [
  {
    id: "machine-cold-similar-tumble-low-warm-iron",
    text: "Machine wash cold with similar colours. Do not bleach. Tumble dry low. Warm iron if needed.",
    symbols: ["wash_30", "do_not_bleach", "tumble_low", "warm_iron"],
  },
  {
    id: "machine-cold-gentle-tumble-low",
    text: "Machine wash cold, gentle cycle. Do not bleach. Tumble dry low.",
    symbols: ["wash_30_gentle", "do_not_bleach", "tumble_low"],
  },
  {
    id: "machine-cold-like-colours-line-dry",
    text: "Machine wash cold with like colours. Do not bleach. Line dry.",
    symbols: ["wash_30", "do_not_bleach", "line_dry"],
  },
  {
    id: "machine-warm-tumble-medium",
    text: "Machine wash warm. Do not bleach. Tumble dry medium.",
    symbols: ["wash_40", "do_not_bleach", "tumble_medium"],
  },
  {
    id: "hand-cold-dry-flat",
    text: "Hand wash cold. Do not bleach. Dry flat.",
    symbols: ["hand_wash", "do_not_bleach", "dry_flat"],
  },
  { id: "dry-clean-only", text: "Dry clean only.", symbols: ["do_not_wash", "dry_clean"] },
];

// The details a wash care choice saves: the text with the symbols and the
// entry of the library entry it is, so the three agree; a text that is no
// entry (the empty choice) clears the symbols and the entry.
export function washCareDetails(chosen: string): Record<string, unknown> {
  const entry = CARE_LIBRARY.find((one) => one.text === chosen);
  return {
    care_text_en: chosen === "" ? null : chosen,
    care_symbols: entry ? [...entry.symbols] : [],
    care_library_id: entry ? entry.id : null,
  };
}
