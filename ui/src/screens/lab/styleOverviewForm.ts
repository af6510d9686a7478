// The style overview's form: the header fields and detail texts it shows,
// made from the pack, and the header and details it sends.
import type { PackHeaderBody } from "../../api/lab";
import type { PackView } from "../../api/replies";
import { blankToNull, text } from "./labModel";

const DETAIL_TEXTS = [
  "design_intent",
  "fit_intent",
  "season_label",
  "department",
  "origin_country",
  "notes_to_factory",
] as const;

export type OverviewForm = Record<string, string>;

export function overviewForm(doc: PackView): OverviewForm {
  const details = doc.details ?? {};
  return {
    base_size: text(doc.base_size) || text(doc.version?.base_size),
    measurement_condition: text(doc.measurement_condition),
    // The details' mode; with none there, the pack's own (the one its
    // documents print), so a save never clears a mode the form did not show.
    compliance_mode: text(details.compliance_mode) || text(doc.compliance_mode),
    key_features: Array.isArray(details.key_features)
      ? (details.key_features as unknown[]).map(text).join("\n")
      : "",
    ...Object.fromEntries(DETAIL_TEXTS.map((key) => [key, text(details[key])])),
  };
}

// The header the form saves. The compliance mode shown is the version
// details' one, and goes to the pack too: the pack's own mode is the one
// the documents print, so the mode saved here is the mode on the PDF.
export function overviewHeader(form: OverviewForm): PackHeaderBody {
  return {
    base_size: form.base_size.trim(),
    measurement_condition: blankToNull(form.measurement_condition),
    compliance_mode: blankToNull(form.compliance_mode),
  };
}

// The detail fields the form gives. Origin country is shown in "7 · Artwork,
// Care & Packaging" too; the form moves onto whatever either section saved,
// and a save sends it only when it was typed here (detailsChange).
export function overviewDetails(form: OverviewForm): Record<string, unknown> {
  return {
    compliance_mode: blankToNull(form.compliance_mode),
    key_features: form.key_features
      .split(/\r?\n/)
      .map((line) => line.trim())
      .filter((line) => line !== ""),
    ...Object.fromEntries(DETAIL_TEXTS.map((key) => [key, blankToNull(form[key])])),
  };
}
