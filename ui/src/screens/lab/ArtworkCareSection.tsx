// "7 · Artwork, Care & Packaging": the artwork placements saved as a section,
// and the care, labelling and packing details saved into the details.
import type { ReactNode } from "react";
import type { ArtworkPlacement, PackView } from "../../api/replies";
import type { EditorProps } from "./sectionEditor";
import { text } from "./labModel";
import {
  artworkBody,
  careFields,
  careForm,
  detailsChange,
  newPlacement,
  ratioWarning,
  storedCareForm,
  type CareForm,
} from "./sectionBodies";
import { FormSave, LabSectionCard, RowButton } from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { ChoiceSelect } from "../../shell/fields";
import { boxEvents, NumberBox } from "../../shell/numberBox";

const TECHNIQUES = [
  "Machine embroidery",
  "Hand embroidery",
  "Screen print",
  "Digital print",
  "Block print",
  "Heat transfer",
  "Appliqué",
  "None",
];
const SIZE_UNITS = ["in", "cm", "mm"];
const WEIGHT_UNITS = ["kg", "g", "lb"];

interface Props extends EditorProps {
  onSaveDetails: (fields: Record<string, unknown>) => Promise<PackView>;
}

function placements(doc: PackView): ArtworkPlacement[] {
  return (doc.artwork ?? []).map((row) => ({ ...row }));
}

export function ArtworkCareSection({ doc, readOnly, syncKey, onSave, onSaveDetails }: Props) {
  const [rows, setRows, rowsSaved, rowsEdited] = useSyncedCopy(syncKey, () => placements(doc));
  const [form, setForm, formSaved, formEdited] = useSyncedCopy<CareForm>(syncKey, () =>
    careForm(doc.details, doc.size_set ?? []),
  );
  const save = useSaveStatus(rowsEdited, copiesKey(doc));
  const careSave = useSaveStatus(formEdited, copiesKey(doc));
  const patch = (index: number, change: Partial<ArtworkPlacement>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const submit = () =>
    quietly(save.run(() => onSave("artwork", artworkBody(rows))).then(() => rowsSaved(rows)));
  // The form is read inside the save, so a count it cannot keep is shown as
  // the save's refusal and nothing is sent.
  const submitCare = () =>
    quietly(
      careSave
        .run(() =>
          onSaveDetails(
            detailsChange(careFields, form, storedCareForm(doc.details, doc.size_set ?? [])),
          ),
        )
        .then(() => formSaved(form)),
    );

  const field = (
    index: number,
    key: keyof ArtworkPlacement,
    label: string,
    extra: Record<string, unknown> = {},
  ) => (
    <label className="field">
      <span>{label}</span>
      <input
        {...boxEvents(text(rows[index][key]), (typed) => patch(index, { [key]: typed }))}
        disabled={readOnly}
        {...extra}
      />
    </label>
  );
  const set = (key: keyof CareForm) => (typed: string) =>
    setForm((now) => ({ ...now, [key]: typed }));
  const input = (
    key: keyof CareForm,
    label: string,
    extra: Record<string, unknown> = {},
  ): ReactNode => (
    <label className="field">
      <span>{label}</span>
      <input {...boxEvents(String(form[key]), set(key))} disabled={readOnly} {...extra} />
    </label>
  );
  const area = (key: keyof CareForm, label: string) => (
    <label className="field">
      <span>{label}</span>
      <textarea
        rows={2}
        value={String(form[key])}
        disabled={readOnly}
        onChange={(e) => set(key)(e.target.value)}
      />
    </label>
  );
  const warning = ratioWarning(form.production_ratio, form.pcs_per_carton);

  return (
    <LabSectionCard
      id="lab-s7"
      title="7 · Artwork, Care & Packaging"
      status={save.status}
      onSave={submit}
      saveLabel="Save artwork"
      readOnly={readOnly}
    >
      <datalist id="artwork-techniques">
        {TECHNIQUES.map((technique) => (
          <option key={technique} value={technique} />
        ))}
      </datalist>
      {rows.length === 0 && (
        <p className="hint">
          No artwork placements. If the garment carries no artwork, confirm it in the care block
          below so the pack prints “No artwork” instead of leaving the factory to guess.
        </p>
      )}
      {rows.map((row, index) => (
        <div className="lab-grid" key={row.id ?? `n${index}`} data-testid="artwork-row">
          {field(index, "technique", "Technique *", { list: "artwork-techniques" })}
          {field(index, "motif_name", "Motif name")}
          {field(index, "motif_asset_id", "Motif asset id", { type: "number" })}
          <div className="field">
            <span>Size W × H</span>
            <div className="chart-row">
              <input
                aria-label="Width"
                value={text(row.width_value)}
                disabled={readOnly}
                onChange={(e) => patch(index, { width_value: e.target.value })}
              />
              <input
                aria-label="Height"
                value={text(row.height_value)}
                disabled={readOnly}
                onChange={(e) => patch(index, { height_value: e.target.value })}
              />
              <ChoiceSelect
                aria-label="Size unit"
                value={text(row.size_unit) || "in"}
                disabled={readOnly}
                onChange={(size_unit) => patch(index, { size_unit })}
                choices={SIZE_UNITS}
              />
            </div>
          </div>
          {field(index, "placement_text", "Placement", { placeholder: "e.g. centre chest" })}
          {field(index, "anchor_landmark", "Anchor landmark", {
            placeholder: "e.g. HPS, centre front",
          })}
          {field(index, "distance_from_landmark", "Distance from anchor")}
          {field(index, "placement_tolerance", "Placement tolerance")}
          {field(index, "size_tolerance_pct", "Size tolerance %", { type: "number", step: 0.1 })}
          {field(index, "colour_count", "Colour count", { type: "number" })}
          {field(index, "colour_refs", "Colour references", { placeholder: "standard codes" })}
          {field(index, "stitch_count_est", "Stitch count (est.)", { type: "number" })}
          {field(index, "backing", "Backing")}
          {field(index, "durability", "Durability note")}
          <label className="field check">
            <input
              type="checkbox"
              checked={Boolean(row.same_all_sizes)}
              disabled={readOnly}
              onChange={(e) => patch(index, { same_all_sizes: e.target.checked })}
            />
            Same for all sizes
          </label>
          {!readOnly && (
            <RowButton
              label="Remove"
              onClick={() => setRows((list) => list.filter((_, i) => i !== index))}
            />
          )}
        </div>
      ))}
      {!readOnly && (
        <RowButton
          label="+ Add artwork placement"
          onClick={() => setRows((list) => [...list, newPlacement()])}
        />
      )}

      <h4>Care &amp; packaging</h4>
      <div className="two-col" data-testid="care-form">
        <div>
          <label className="field check">
            <input
              type="checkbox"
              checked={form.artwork_none_confirmed}
              disabled={readOnly}
              onChange={(e) =>
                setForm((now) => ({ ...now, artwork_none_confirmed: e.target.checked }))
              }
            />
            Confirmed: this garment has no artwork
          </label>
          {input("care_library_id", "Care library entry")}
          {area("care_text_en", "Care text (English)")}
          {area("care_text_bn", "Care text (Bangla)")}
          {input("care_symbols", "Care symbols (comma-separated)", {
            placeholder: "wash_30, do_not_bleach, tumble_low",
          })}
          {input("shrinkage_max_pct", "Max shrinkage %", { type: "number", step: 0.1 })}
          {input("fibre_content", "Fibre content", { placeholder: "e.g. 100% Cotton" })}
          {input("origin_country", "Origin country")}
          {input("main_label_spec", "Main label spec", {
            placeholder: "material, fold, dimensions, content",
          })}
          {input("care_label_spec", "Care/content label spec", {
            placeholder: "material, dimensions, symbols, origin",
          })}
          {input("hangtag_spec", "Hangtag spec", {
            placeholder: "board, dimensions, attachment, content",
          })}
          {input("measurements_basis", "Measurements basis", {
            placeholder: "after wash / before wash",
          })}
        </div>
        <div>
          {input("fold_method", "Fold method")}
          {input("folded_dimensions", "Folded dimensions")}
          {input("polybag_spec", "Polybag spec")}
          {input("hangtag_position", "Hangtag position")}
          {input("pcs_per_carton", "Pieces per carton", { type: "number" })}
          {input("carton_spec", "Carton spec")}
          <div className="field">
            <span>Net / gross weight</span>
            <div className="chart-row">
              <NumberBox
                aria-label="Net weight"
                step={0.01}
                value={form.net_weight_value}
                disabled={readOnly}
                onText={set("net_weight_value")}
              />
              <NumberBox
                aria-label="Gross weight"
                step={0.01}
                value={form.gross_weight_value}
                disabled={readOnly}
                onText={set("gross_weight_value")}
              />
              <ChoiceSelect
                aria-label="Weight unit"
                value={form.weight_unit}
                disabled={readOnly}
                onChange={(weight_unit) => setForm((now) => ({ ...now, weight_unit }))}
                choices={WEIGHT_UNITS}
              />
            </div>
          </div>
          {input("carton_marks", "Carton marks", {
            placeholder: "style / colour / ratio / qty / PO",
          })}
          {input("barcode_spec", "Barcode spec", { placeholder: "symbology + placement" })}
          {input("production_ratio", "Production ratio (size:qty, comma-separated)", {
            placeholder: "S:2, M:3, L:3, XL:2, XXL:1",
          })}
          {warning && <p className="error">{warning}</p>}
        </div>
      </div>
      <FormSave
        status={careSave.status}
        label="Save care & packaging"
        onSave={submitCare}
        readOnly={readOnly}
      />
    </LabSectionCard>
  );
}
