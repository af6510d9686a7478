// The request bodies of the artwork, care, quality and schedule editors, and
// the few readings of typed text they need; no page involved.
import type { ArtworkSaveBody, QcSaveBody, ScheduleSaveBody } from "../../api/labSectionBodies";
import type { ArtworkPlacement, LabTest, QcCheckpoint, ScheduleMilestone } from "../../api/replies";
import { MeasureFields } from "../../shell/measurementText";
import { changedMembers } from "../../shell/copyRebase";
import { blankToNull, numberField, numberOrNull, text } from "./labModel";
import { countField, PIECE_BOUND, wholeField } from "../../api/money";

// The production ratio typed as "S:2, M:3": a later piece for the same size
// replaces an earlier one, and a blank piece or a size with nothing typed
// after it carries nothing. Read for the warning, a piece that is no size and
// finite number is passed over. As a save reads it (`whole`), such a piece
// throws the refusal naming it (a comma inside a number, "M:12,5", leaves a
// piece "5"), and a quantity that is no whole count of pieces within the piece
// bound, or one below zero, throws the refusal naming its size, so nothing is
// sent.
export function readRatio(typed: string, whole = false): Record<string, number> {
  const ratio: Record<string, number> = {};
  for (const piece of typed.split(",")) {
    if (piece.trim() === "") continue;
    const parts = piece.split(":").map((part) => part.trim());
    const [size = "", quantity = ""] = parts;
    if (whole && (parts.length !== 2 || (size === "" && quantity !== "")))
      throw new Error(notARatioPiece(piece));
    if (size === "" || quantity === "") continue;
    const n = whole ? countField(quantity, `Ratio of ${size}`, PIECE_BOUND) : Number(quantity);
    if (n !== null && Number.isFinite(n)) ratio[size] = n;
  }
  return ratio;
}

function notARatioPiece(piece: string): string {
  return `Production ratio piece is not a size and a whole number: ${piece.trim()}`;
}

// The stored ratio as "{size}:{quantity}" pairs; empty unless an object. The
// store keeps an object's keys sorted, so the sizes of the size set come
// first, in its order, then the others as stored.
export function ratioText(stored: unknown, sizeSet: string[] = []): string {
  if (!stored || typeof stored !== "object" || Array.isArray(stored)) return "";
  const ratio = stored as Record<string, unknown>;
  const sizes = [
    ...sizeSet.filter((size) => size in ratio),
    ...Object.keys(ratio).filter((size) => !sizeSet.includes(size)),
  ];
  return sizes.map((size) => `${size}:${text(ratio[size])}`).join(", ");
}

export function ratioWarning(typedRatio: string, typedPcs: string): string | null {
  const sum = Object.values(readRatio(typedRatio)).reduce((total, n) => total + n, 0);
  const pcs = numberOrNull(typedPcs);
  if (!(sum > 0) || pcs === null || !(pcs > 0) || sum === pcs) return null;
  if (Number.isInteger(pcs / sum)) return null;
  return `Ratio sums to ${sum} but pcs/carton is ${pcs} — check the ratio basis.`;
}

export function careSymbols(typed: string): string[] {
  return typed
    .split(",")
    .map((item) => item.trim())
    .filter((item) => item !== "");
}

// The details a section's form saves: the fields `fieldsOf` gives for it that
// differ from those of `stored`, the form as the stored pack gives it. The core
// writes only the members a details body carries, so two details saves on the
// way at once never write back each other's fields (origin country is in two
// sections); a field emptied goes as null and clears.
export function detailsChange<F>(
  fieldsOf: (form: F) => Record<string, unknown>,
  form: F,
  stored: F,
): Record<string, unknown> {
  return changedMembers(fieldsOf(form), fieldsOf(stored));
}

// A number field of a form: empty when null or absent.
function numberText(value: unknown): string {
  return value === undefined || value === null ? "" : String(value);
}

export const CARE_TEXT_FIELDS = [
  "care_library_id",
  "care_text_en",
  "care_text_bn",
  "measurements_basis",
  "fold_method",
  "folded_dimensions",
  "polybag_spec",
  "hangtag_position",
  "carton_spec",
  "fibre_content",
  "origin_country",
  "main_label_spec",
  "care_label_spec",
  "hangtag_spec",
  "carton_marks",
  "barcode_spec",
] as const;
const CARE_NUMBER_FIELDS = [
  "shrinkage_max_pct",
  "pcs_per_carton",
  "net_weight_value",
  "gross_weight_value",
] as const;

export type CareForm = Record<
  | (typeof CARE_TEXT_FIELDS)[number]
  | (typeof CARE_NUMBER_FIELDS)[number]
  | "care_symbols"
  | "weight_unit"
  | "production_ratio",
  string
> & {
  artwork_none_confirmed: boolean;
};

export function careForm(
  details: Record<string, unknown> | null | undefined,
  sizeSet: string[] = [],
): CareForm {
  const d = details ?? {};
  const form = {} as CareForm;
  for (const key of CARE_TEXT_FIELDS) form[key] = text(d[key]);
  for (const key of CARE_NUMBER_FIELDS) form[key] = numberText(d[key]);
  form.care_symbols = Array.isArray(d.care_symbols)
    ? (d.care_symbols as unknown[]).map(text).join(", ")
    : "";
  form.weight_unit = text(d.weight_unit) || "kg";
  form.production_ratio = ratioText(d.production_ratio, sizeSet);
  form.artwork_none_confirmed = Boolean(d.artwork_none_confirmed);
  return form;
}

// The form as the pack stores it, the defaults it shows left out: what a
// save compares the form with, so that a default shown is saved as shown.
export function storedCareForm(
  details: Record<string, unknown> | null | undefined,
  sizeSet: string[] = [],
): CareForm {
  return { ...careForm(details, sizeSet), weight_unit: text(details?.weight_unit) };
}

export function careFields(form: CareForm): Record<string, unknown> {
  const fields: Record<string, unknown> = {};
  for (const key of CARE_TEXT_FIELDS) fields[key] = blankToNull(form[key]);
  return {
    ...fields,
    artwork_none_confirmed: Boolean(form.artwork_none_confirmed),
    care_symbols: careSymbols(form.care_symbols),
    shrinkage_max_pct: numberField(form.shrinkage_max_pct, "Max shrinkage %"),
    pcs_per_carton: countField(form.pcs_per_carton, "Pieces per carton", PIECE_BOUND),
    net_weight_value: numberField(form.net_weight_value, "Net weight"),
    gross_weight_value: numberField(form.gross_weight_value, "Gross weight"),
    weight_unit: blankToNull(form.weight_unit),
    production_ratio: readRatio(form.production_ratio, true),
  };
}

export const AQL_TEXT_FIELDS = [
  "aql_level",
  "deviation_rule",
  "sampling_standard",
  "inspection_level",
  "sampling_type",
] as const;
const AQL_NUMBER_FIELDS = [
  "aql_critical",
  "aql_major",
  "aql_minor",
  "measurement_audit_min_pcs",
] as const;
export type AqlForm = Record<
  (typeof AQL_TEXT_FIELDS)[number] | (typeof AQL_NUMBER_FIELDS)[number],
  string
>;

export function aqlForm(details: Record<string, unknown> | null | undefined): AqlForm {
  const d = details ?? {};
  const form = {} as AqlForm;
  for (const key of AQL_TEXT_FIELDS) form[key] = text(d[key]);
  for (const key of AQL_NUMBER_FIELDS) form[key] = numberText(d[key]);
  return form;
}

export function aqlFields(form: AqlForm): Record<string, unknown> {
  const fields: Record<string, unknown> = {};
  for (const key of AQL_TEXT_FIELDS) fields[key] = blankToNull(form[key]);
  return {
    ...fields,
    aql_critical: numberField(form.aql_critical, "AQL critical"),
    aql_major: numberField(form.aql_major, "AQL major"),
    aql_minor: numberField(form.aql_minor, "AQL minor"),
    measurement_audit_min_pcs: countField(
      form.measurement_audit_min_pcs,
      "Measurement audit — min pieces",
      PIECE_BOUND,
    ),
  };
}

export function newPlacement(): ArtworkPlacement {
  return { technique: "", motif_asset_id: null, size_unit: "in", same_all_sizes: true };
}

// What a refusal calls a placement: its motif, else its technique, else its place.
function placementLabel(row: ArtworkPlacement, index: number): string {
  return text(row.motif_name).trim() || text(row.technique).trim() || `Artwork ${index + 1}`;
}

// The section "artwork" as typed. The size, the distance from the anchor and
// the placement tolerance read through the one measurement reader ("2 1/2"
// goes as 2.5; the columns keep no display form); a text that is no
// measurement throws the refusal, naming its placement and field. The colour
// and stitch counts are whole numbers: a fraction or one past the bound throws.
export function artworkBody(rows: ArtworkPlacement[]): ArtworkSaveBody {
  const fields = new MeasureFields();
  const measure = (index: number, key: keyof ArtworkPlacement, what: string) =>
    fields.number(rows[index][key], placementLabel(rows[index], index), what);
  const body = {
    artwork: rows.map((row, index) => ({
      technique: text(row.technique),
      motif_name: blankToNull(row.motif_name),
      motif_asset_id: wholeField(
        text(row.motif_asset_id),
        `Motif asset id of ${placementLabel(row, index)}`,
      ),
      width_value: measure(index, "width_value", "width"),
      height_value: measure(index, "height_value", "height"),
      size_unit: text(row.size_unit) || "in",
      placement_text: blankToNull(row.placement_text),
      anchor_landmark: blankToNull(row.anchor_landmark),
      distance_from_landmark: measure(index, "distance_from_landmark", "distance from anchor"),
      placement_tolerance: measure(index, "placement_tolerance", "placement tolerance"),
      size_tolerance_pct: numberField(
        row.size_tolerance_pct,
        `Size tolerance % of ${placementLabel(row, index)}`,
      ),
      colour_count: countField(
        text(row.colour_count),
        `Colour count of ${placementLabel(row, index)}`,
      ),
      colour_refs: blankToNull(row.colour_refs),
      same_all_sizes: Boolean(row.same_all_sizes),
      durability: blankToNull(row.durability),
      stitch_count_est: countField(
        text(row.stitch_count_est),
        `Stitch count of ${placementLabel(row, index)}`,
      ),
      backing: blankToNull(row.backing),
      sort_order: index,
    })),
  };
  fields.check();
  return body;
}

export function qcBody(checkpoints: QcCheckpoint[], tests: LabTest[]): QcSaveBody {
  return {
    checkpoints: checkpoints.map((row, index) => ({
      stage: text(row.stage) || "final",
      checkpoint: text(row.checkpoint),
      critical: Boolean(row.critical),
      sort_order: index,
    })),
    lab_tests: tests.map((row, index) => ({
      test_name: text(row.test_name),
      method_standard: blankToNull(row.method_standard),
      requirement: text(row.requirement),
      applies_to: blankToNull(row.applies_to),
      result_status: text(row.result_status) || "not_tested",
      result_value: blankToNull(row.result_value),
      sort_order: index,
    })),
  };
}

// Dates are kept as their date part.
export function scheduleRows(rows: ScheduleMilestone[] | undefined): ScheduleMilestone[] {
  return (rows ?? []).map((row) => ({
    ...row,
    planned_date: text(row.planned_date).slice(0, 10),
    actual_date: text(row.actual_date).slice(0, 10),
  }));
}

export function scheduleBody(rows: ScheduleMilestone[]): ScheduleSaveBody {
  return {
    schedule: rows.map((row, index) => ({
      milestone: text(row.milestone),
      planned_date: blankToNull(text(row.planned_date).slice(0, 10)),
      actual_date: blankToNull(text(row.actual_date).slice(0, 10)),
      status: text(row.status) || "planned",
      note: blankToNull(row.note),
      deliverables: blankToNull(row.deliverables),
      owner: blankToNull(row.owner),
      sort_order: index,
    })),
  };
}
