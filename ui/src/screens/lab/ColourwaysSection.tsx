// The pack's colourways: their names, codes and lab-dip states.
import type { Colourway } from "../../api/replies";
import { blankToNull, integerOrNull, text } from "./labModel";
import { closedChoices, LabSectionCard, RowButton } from "./shared";
import { quietly, useSaveStatus } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { useRows, type EditorProps } from "./sectionEditor";
import { AssetImage } from "./AssetImage";
import { ChoiceSelect } from "../../shell/fields";

const LAB_DIPS = ["not_submitted", "submitted", "approved", "rejected", "not_required"] as const;

function newColourway(position: number): Colourway {
  return {
    name: "",
    standard_system: "Pantone TCX",
    standard_code: "",
    hex: "",
    swatch_ref: "",
    lab_dip_note: "",
    shade_tolerance: "",
    lab_dip_a_status: "not_submitted",
    lab_dip_b_status: "not_submitted",
    lab_dip_c_status: "not_submitted",
    is_primary: position === 0,
    sort_order: position,
  };
}

export function ColourwaysSection({ doc, readOnly, syncKey, onSave }: EditorProps) {
  const seed = () =>
    (doc.colourways ?? []).length > 0
      ? (doc.colourways ?? []).map((c) => ({ ...c }))
      : [newColourway(0)];
  const { rows, setRows, patch, remove, saved, edited } = useRows<Colourway>(syncKey, seed);
  const save = useSaveStatus(edited, copiesKey(doc));
  const cover = (doc.assets ?? []).find((asset) => asset.role === "cover_render");
  const submit = () => {
    const kept = rows.filter((row) => text(row.name).trim() !== "");
    const body = {
      colourways: kept.map((row, index) => ({
        name: text(row.name),
        standard_system: blankToNull(row.standard_system),
        standard_code: blankToNull(row.standard_code),
        hex: blankToNull(row.hex),
        swatch_asset_id: integerOrNull(row.swatch_asset_id),
        swatch_ref: blankToNull(row.swatch_ref),
        lab_dip_a_status: text(row.lab_dip_a_status) || "not_submitted",
        lab_dip_b_status: text(row.lab_dip_b_status) || "not_submitted",
        lab_dip_c_status: text(row.lab_dip_c_status) || "not_submitted",
        lab_dip_note: blankToNull(row.lab_dip_note),
        shade_tolerance: blankToNull(row.shade_tolerance),
        is_primary: Boolean(row.is_primary),
        sort_order: index,
      })),
    };
    quietly(save.run(() => onSave("colourways", body)).then(() => saved(rows)));
  };
  const field = (index: number, key: keyof Colourway, label: string, placeholder?: string) => (
    <label className="field">
      <span>{label}</span>
      <input
        value={text(rows[index][key])}
        placeholder={placeholder}
        disabled={readOnly}
        onChange={(e) => patch(index, { [key]: e.target.value })}
      />
    </label>
  );
  return (
    <LabSectionCard
      id="lab-s1"
      title="1 · Cover & Colourways"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      {cover && <AssetImage asset={cover} height={220} />}
      <p className="hint">
        {cover
          ? `Cover render — ${text(cover.original_name) || text(cover.path)}${cover.caption ? ` · ${cover.caption}` : ""}`
          : "No cover render linked yet. Importing from the Studio links the " +
            "design automatically; renders can also be linked from Section 3."}
      </p>
      {(doc.colourways ?? []).length === 0 && (
        <p className="hint">
          No colourways recorded yet — fill the first row (name + colour standard) and save. Nothing
          is invented for you.
        </p>
      )}
      {rows.map((row, index) => (
        <div className="lab-grid" key={row.id ?? `n${index}`} data-testid="colourway-row">
          {field(index, "name", "Colourway name *")}
          {field(index, "standard_system", "Standard system", "Pantone TCX")}
          {field(index, "standard_code", "Standard code", "19-4052 TCX")}
          {field(index, "hex", "Hex (screen only)", "#1F3864")}
          {field(index, "swatch_ref", "Swatch ref")}
          {(["lab_dip_a_status", "lab_dip_b_status", "lab_dip_c_status"] as const).map((key, i) => (
            <label className="field" key={key}>
              <span>{`Lab dip ${"ABC"[i]}`}</span>
              <ChoiceSelect
                value={text(row[key]) || "not_submitted"}
                disabled={readOnly}
                onChange={(status) => patch(index, { [key]: status })}
                choices={closedChoices(LAB_DIPS)}
              />
            </label>
          ))}
          {field(index, "lab_dip_note", "Lab-dip note")}
          {field(index, "shade_tolerance", "Shade tolerance", "e.g. ΔE ≤ 1.0 (D65)")}
          <label className="field check">
            <input
              type="checkbox"
              checked={Boolean(row.is_primary)}
              disabled={readOnly}
              onChange={(e) => patch(index, { is_primary: e.target.checked })}
            />
            Primary
          </label>
          {!readOnly && <RowButton label="Remove" onClick={() => remove(index)} />}
        </div>
      ))}
      {!readOnly && (
        <RowButton
          label="+ Add colourway"
          onClick={() => setRows((list) => [...list, newColourway(list.length)])}
        />
      )}
      <p className="hint">
        The printed pack leads with the standard code — hex is a screen guide only; the physical
        standard and approved lab dip govern.
      </p>
    </LabSectionCard>
  );
}
