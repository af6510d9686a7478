// "Advanced sections": the working version section by section, each editor
// holding its own copy and saving it whole through the frame.
import * as seasonsApi from "../../api/seasons";
import { useVendors } from "../../shell/lists";
import { useEffect, useState } from "react";
import type { Body } from "../../shell/api";
import type {
  BomLine,
  Colourway,
  ConstructionOp,
  PackVersion,
  PackView,
  Pom,
  Revision,
  RegradeReply,
} from "../../shell/replies";
import type { ApplyChartBody, RegradeBody } from "../../api/lab";
import { amountOrNull, amountText, formatMoney } from "../../shell/money";
import { listOf } from "../../shell/seasons";
import { ArtworkCareSection } from "./ArtworkCareSection";
import { CalloutsSection } from "./CalloutsSection";
import { QualitySection } from "./QualitySection";
import { ScheduleSection } from "./ScheduleSection";
import { blankToNull, integerOrNull, numberOrNull, text } from "./labModel";
import {
  closedOptions,
  LabSectionCard,
  quietly,
  RowButton,
  rowInputs,
  TableHead,
  useSaveStatus,
  useSyncedCopy,
} from "./shared";

// Saves one section; the reply, the new pack view, replaces the open pack.
export type SectionSave = (section: string, body: Body) => Promise<PackView>;

export interface EditorProps {
  doc: PackView;
  readOnly: boolean;
  syncKey: string;
  onSave: SectionSave;
}

interface Props extends EditorProps {
  // The key of editors whose rows point at BOM lines: it changes after a BOM save.
  linkedKey: string;
  onSaveHeader: (body: Body) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
  onApplyChart: (body: ApplyChartBody) => Promise<unknown>;
  onRegrade: MeasureProps["onRegrade"];
  versions: PackVersion[];
  revisions: Revision[];
  onViewVersion: (versionId: number) => void;
}

export function AdvancedSections(props: Props) {
  const [shown, setShown] = useState(false);
  const { doc, readOnly, syncKey, onSave, linkedKey } = props;
  return (
    <div className="card" id="lab-advanced">
      <div className="lab-section-head">
        <h3>Advanced sections</h3>
        <button type="button" className="btn ghost small" onClick={() => setShown((now) => !now)}>
          {shown ? "Hide sections" : "Show sections"}
        </button>
      </div>
      <p className="hint">
        The full v2.1 detail — colourways, flats &amp; callouts, the POM diagram, BOM, construction,
        artwork &amp; care, quality, approvals &amp; schedule. Most packs never need it; everything
        here is saved on the same pack.
      </p>
      {shown && (
        <>
          <ColourwaysSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          <StyleOverviewSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveHeader={props.onSaveHeader}
            onSaveDetails={props.onSaveDetails}
          />
          <CalloutsSection doc={doc} readOnly={readOnly} syncKey={linkedKey} onSave={onSave} />
          <MeasurementsSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onApplyChart={props.onApplyChart}
            onRegrade={props.onRegrade}
          />
          <BomSection doc={doc} readOnly={readOnly} syncKey={syncKey} onSave={onSave} />
          <ConstructionSection doc={doc} readOnly={readOnly} syncKey={linkedKey} onSave={onSave} />
          <ArtworkCareSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveDetails={props.onSaveDetails}
          />
          <QualitySection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            onSaveDetails={props.onSaveDetails}
          />
          <ScheduleSection
            doc={doc}
            readOnly={readOnly}
            syncKey={syncKey}
            onSave={onSave}
            versions={props.versions}
            revisions={props.revisions}
            onViewVersion={props.onViewVersion}
          />
        </>
      )}
    </div>
  );
}

// Text inputs bound to a row's field.
function useRows<T>(syncKey: string, make: () => T[]) {
  const [rows, setRows] = useSyncedCopy(syncKey, make);
  const patch = (index: number, change: Partial<T>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const remove = (index: number) => setRows((list) => list.filter((_, i) => i !== index));
  return { rows, setRows, patch, remove };
}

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
  const { rows, setRows, patch, remove } = useRows<Colourway>(syncKey, seed);
  const save = useSaveStatus();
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
    quietly(
      save
        .run(() => onSave("colourways", body))
        .then((reply) => setRows((reply.colourways ?? []).map((c) => ({ ...c })))),
    );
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
      <p className="hint">
        {cover
          ? `Cover render — ${text(cover.original_name) || text(cover.path)}${cover.caption ? ` · ${cover.caption}` : ""}`
          : "No cover render linked yet. Importing from the Studio links the design automatically; renders can also be linked from Section 3."}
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
              <select
                value={text(row[key]) || "not_submitted"}
                disabled={readOnly}
                onChange={(e) => patch(index, { [key]: e.target.value })}
              >
                {closedOptions(LAB_DIPS)}
              </select>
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

const DETAIL_TEXTS = [
  "design_intent",
  "fit_intent",
  "season_label",
  "department",
  "origin_country",
  "notes_to_factory",
] as const;

interface OverviewProps extends EditorProps {
  onSaveHeader: (body: Body) => Promise<unknown>;
  onSaveDetails: (fields: Body) => Promise<PackView>;
}

export function StyleOverviewSection({
  doc,
  readOnly,
  syncKey,
  onSaveHeader,
  onSaveDetails,
}: OverviewProps) {
  const details = doc.details ?? {};
  const [form, setForm] = useSyncedCopy(
    syncKey,
    () =>
      ({
        base_size: text(doc.base_size) || text(doc.version?.base_size),
        measurement_condition: text(doc.measurement_condition),
        compliance_mode: text(details.compliance_mode),
        key_features: Array.isArray(details.key_features)
          ? (details.key_features as unknown[]).map(text).join("\n")
          : "",
        ...Object.fromEntries(DETAIL_TEXTS.map((key) => [key, text(details[key])])),
      }) as Record<string, string>,
  );
  const save = useSaveStatus();
  const set = (key: string) => (e: { target: { value: string } }) =>
    setForm((now) => ({ ...now, [key]: e.target.value }));
  const style = doc.style ?? {};
  const fabrics = (doc.bom ?? []).filter((line) =>
    text(line.group_name).toLowerCase().includes("main fabric"),
  );
  const submit = () =>
    quietly(
      save.run(async () => {
        await onSaveHeader({
          base_size: form.base_size.trim(),
          measurement_condition: blankToNull(form.measurement_condition),
        });
        return onSaveDetails({
          compliance_mode: blankToNull(form.compliance_mode),
          key_features: form.key_features
            .split(/\r?\n/)
            .map((line) => line.trim())
            .filter((line) => line !== ""),
          ...Object.fromEntries(DETAIL_TEXTS.map((key) => [key, blankToNull(form[key])])),
        });
      }),
    );
  const input = (key: string, label: string, placeholder?: string) => (
    <label className="field">
      <span>{label}</span>
      <input value={form[key]} placeholder={placeholder} disabled={readOnly} onChange={set(key)} />
    </label>
  );
  const area = (key: string, label: string, rows: number) => (
    <label className="field">
      <span>{label}</span>
      <textarea rows={rows} value={form[key]} disabled={readOnly} onChange={set(key)} />
    </label>
  );
  return (
    <LabSectionCard
      id="lab-s2"
      title="2 · Style Overview"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      <div className="two-col">
        <div>
          <p>
            <b>Style</b> {text(style.name)} ({text(style.code)}) · Season #{text(style.season_id)}
            {style.category_id ? ` · Category #${style.category_id}` : ""}
          </p>
          <p>
            <b>Target price</b>{" "}
            {formatMoney(
              typeof style.target_price === "number" ? Math.round(style.target_price * 100) : null,
            )}{" "}
            · <b>MOQ / colour</b> {text(style.moq_per_colour) || "—"} · <b>Lead time</b>{" "}
            {style.lead_days ? `${style.lead_days} days` : "—"}
          </p>
          <p className="hint">Commercial facts are edited on the Style in Seasons.</p>
          {input("base_size", "Base size")}
          {input("measurement_condition", "Measurement condition", "e.g. measured flat, relaxed")}
          <label className="field">
            <span>Compliance mode</span>
            <select
              value={form.compliance_mode}
              disabled={readOnly}
              onChange={set("compliance_mode")}
            >
              <option value="">Not set</option>
              <option value="export">Export</option>
              <option value="local">Local</option>
              <option value="none">None</option>
            </select>
          </label>
        </div>
        <div>
          {input("season_label", "Season")}
          {input("department", "Department")}
          {input("origin_country", "Origin country")}
          {area("design_intent", "Design intent", 3)}
          {area("fit_intent", "Fit intent", 2)}
          {area("notes_to_factory", "Notes to factory", 3)}
          {area("key_features", "Key features (one per line)", 3)}
        </div>
      </div>
      <p>
        <b>Main fabric (from the BOM):</b>{" "}
        {fabrics.length === 0
          ? "No Main Fabric BOM lines yet — add them in Section 5."
          : fabrics
              .map(
                (line) =>
                  `${text(line.component)}${line.composition ? ` — ${line.composition}` : ""}${line.gsm ? `, ${line.gsm} GSM` : ""}`,
              )
              .join(" · ")}
      </p>
    </LabSectionCard>
  );
}

interface PomRowCopy extends Pom {
  values: Record<string, number | string | null>;
  display_values: Record<string, string | null>;
}

function pomRows(poms: Pom[]): PomRowCopy[] {
  return poms.map((pom) => ({
    ...pom,
    values: { ...(pom.values ?? {}) },
    display_values: { ...(pom.display_values ?? {}) },
  }));
}

export function dualBase(row: Pom, doc: PackView): string {
  const base = numberOrNull(row.values?.[text(row.base_size)]);
  if (base === null) return "—";
  const unit = text(row.unit) || text(doc.measurement_unit) || "in";
  return unit === "cm" ? `${(base / 2.54).toFixed(1)} in` : `${(base * 2.54).toFixed(1)} cm`;
}

export function pomSaveBody(rows: Pom[], doc: PackView) {
  const sizes = doc.size_set ?? [];
  return {
    poms: rows.map((row, index) => {
      const values: Record<string, unknown> = {};
      for (const size of sizes) {
        const value = numberOrNull(row.values?.[size]);
        if (value === null) continue;
        const display = text(row.display_values?.[size]);
        values[size] = display !== "" ? { value, display_value: display } : value;
      }
      return {
        code: text(row.code),
        name: text(row.name),
        method: text(row.method),
        unit: text(row.unit) || text(doc.measurement_unit) || "in",
        base_size: text(row.base_size),
        tolerance_value: numberOrNull(row.tolerance_value),
        tolerance_unit: blankToNull(row.tolerance_unit),
        grade_value: numberOrNull(row.grade_value),
        grade_rule: blankToNull(row.grade_rule),
        graded: Boolean(row.graded),
        half_measure: Boolean(row.half_measure),
        pom_kind: text(row.pom_kind),
        measurement_condition: blankToNull(row.measurement_condition),
        values,
        diagram_view: blankToNull(row.diagram_view),
        diagram_x: numberOrNull(row.diagram_x),
        diagram_y: numberOrNull(row.diagram_y),
        diagram_x2: numberOrNull(row.diagram_x2),
        diagram_y2: numberOrNull(row.diagram_y2),
        diagram_label_side: blankToNull(row.diagram_label_side),
        sort_order: index,
      };
    }),
  };
}

interface MeasureProps extends EditorProps {
  onApplyChart: (body: ApplyChartBody) => Promise<unknown>;
  onRegrade: (body: RegradeBody) => Promise<RegradeReply>;
}

export function MeasurementsSection({
  doc,
  readOnly,
  syncKey,
  onSave,
  onApplyChart,
  onRegrade,
}: MeasureProps) {
  const { rows, setRows, patch, remove } = useRows<PomRowCopy>(syncKey, () =>
    pomRows(doc.poms ?? []),
  );
  const save = useSaveStatus();
  const sizes = doc.size_set ?? [];
  const [charts, setCharts] = useState<{ id: number; name: string; unit?: string }[]>([]);
  const [chart, setChart] = useState("");
  const [mode, setMode] = useState("merge");
  const category = doc.style?.category_id ?? null;
  useEffect(() => {
    let live = true;
    seasonsApi
      .sizeCharts(category ? { category } : {})
      .then((reply) => live && setCharts(listOf(reply, "size_charts")))
      .catch(() => live && setCharts([]));
    return () => {
      live = false;
    };
  }, [category]);
  const submit = () =>
    quietly(
      save
        .run(() => onSave("poms", pomSaveBody(rows, doc)))
        .then((reply) => setRows(pomRows(reply.poms ?? []))),
    );
  // A preview: the graded values fill the row, stored only by the section save.
  const regrade = (index: number) => {
    const row = rows[index];
    const values = Object.fromEntries(
      Object.entries(row.values)
        .map(([size, value]) => [size, numberOrNull(value)] as const)
        .filter(([, value]) => value !== null),
    );
    const body = {
      code: text(row.code),
      base_size: text(row.base_size),
      grade_value: numberOrNull(row.grade_value),
      values,
    };
    quietly(
      save
        .run(() => onRegrade(body), "Regrade preview filled — Save to keep it ✓")
        .then((reply) => patch(index, { values: { ...(reply.values ?? {}) }, display_values: {} })),
    );
  };
  const diagramImages = (doc.assets ?? []).some((asset) =>
    ["flat_front", "cover_render", "flat_back"].includes(text(asset.role)),
  );
  const apply = () =>
    quietly(save.run(() => onApplyChart({ chart_id: Number(chart), mode }), "Chart applied ✓"));
  const fresh = (): PomRowCopy => ({
    code: "",
    name: "",
    method: "",
    grade_rule: "",
    measurement_condition: "",
    base_size: text(doc.base_size) || sizes[0] || "",
    unit: "in",
    tolerance_unit: "in",
    tolerance_value: "",
    grade_value: "",
    graded: true,
    half_measure: false,
    pom_kind: "garment",
    values: {},
    display_values: {},
    diagram_view: "front",
    diagram_x: "",
    diagram_y: "",
  });
  const cell = (index: number, key: keyof PomRowCopy, extra: Record<string, unknown> = {}) =>
    rowInputs(rows[index], (change) => patch(index, change), readOnly)(key, extra);
  return (
    <LabSectionCard
      id="lab-s4"
      title={`4 · Points of Measure (${text(doc.measurement_unit) || "unit"})`}
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      {!diagramImages && (
        <p className="hint">
          No flat linked yet — the measurement diagram appears once a front or back flat is linked
          in Section 3.
        </p>
      )}
      {!readOnly && (
        <div className="chart-row">
          <label className="field">
            <span>Apply size chart</span>
            <select value={chart} onChange={(e) => setChart(e.target.value)}>
              <option value="">Choose a chart…</option>
              {charts.map((c) => (
                <option key={c.id} value={String(c.id)}>
                  {c.name} ({text(c.unit)})
                </option>
              ))}
            </select>
          </label>
          <label className="field">
            <span>Mode</span>
            <select value={mode} onChange={(e) => setMode(e.target.value)}>
              <option value="merge">Fill missing only</option>
              <option value="replace">Replace the table</option>
            </select>
          </label>
          <button type="button" className="btn small" disabled={chart === ""} onClick={apply}>
            Apply chart
          </button>
          <span className="hint">
            The chart is copied at apply time — later chart edits never rewrite this pack.
          </span>
        </div>
      )}
      {sizes.length === 0 && (
        <p className="hint">
          This pack has no size set yet — apply a chart above, or set sizes when the pack is
          created.
        </p>
      )}
      <div className="wide-table">
        <table className="lab-table">
          <thead>
            <tr>
              <th>Code</th>
              <th>Point of measure</th>
              <th>Method</th>
              <th>Base</th>
              <th>Tol ±</th>
              <th>Grade</th>
              <th>1/2?</th>
              <th>Kind / condition</th>
              {sizes.map((size) => (
                <th key={size}>{size}</th>
              ))}
              <th>Base (dual)</th>
              <th>Diagram</th>
              {!readOnly && <th />}
            </tr>
          </thead>
          <tbody>
            {rows.map((row, index) => (
              <tr key={row.id ?? `n${index}`}>
                <td>{cell(index, "code", { "aria-label": "POM code" })}</td>
                <td>{cell(index, "name", { "aria-label": "Point of measure" })}</td>
                <td>{cell(index, "method")}</td>
                <td>
                  <select
                    value={text(row.base_size)}
                    disabled={readOnly}
                    onChange={(e) => patch(index, { base_size: e.target.value })}
                  >
                    {sizes.map((size) => (
                      <option key={size}>{size}</option>
                    ))}
                  </select>
                </td>
                <td>
                  {cell(index, "tolerance_value", { type: "number", step: 0.01 })}
                  <select
                    value={text(row.tolerance_unit) || text(row.unit) || "in"}
                    disabled={readOnly}
                    onChange={(e) => patch(index, { tolerance_unit: e.target.value })}
                  >
                    <option>in</option>
                    <option>cm</option>
                  </select>
                </td>
                <td>
                  {cell(index, "grade_value", { type: "number", step: 0.01 })}
                  <label>
                    <input
                      type="checkbox"
                      checked={Boolean(row.graded)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { graded: e.target.checked })}
                    />{" "}
                    graded
                  </label>
                </td>
                <td>
                  <input
                    type="checkbox"
                    title="Half measure (flat)"
                    checked={Boolean(row.half_measure)}
                    disabled={readOnly}
                    onChange={(e) => patch(index, { half_measure: e.target.checked })}
                  />
                </td>
                <td>
                  <select
                    value={text(row.pom_kind) || "garment"}
                    disabled={readOnly}
                    onChange={(e) => patch(index, { pom_kind: e.target.value })}
                  >
                    <option>garment</option>
                    <option>construction</option>
                  </select>
                  {cell(index, "measurement_condition", { placeholder: "condition" })}
                </td>
                {sizes.map((size) => (
                  <td key={size}>
                    <input
                      type="number"
                      step={0.01}
                      aria-label={`${text(row.code)} ${size}`}
                      value={text(row.values[size])}
                      disabled={readOnly}
                      onChange={(e) => {
                        const display = { ...row.display_values };
                        delete display[size];
                        patch(index, {
                          values: { ...row.values, [size]: e.target.value },
                          display_values: display,
                        });
                      }}
                    />
                    {text(row.display_values[size]) && (
                      <div className="hint">{row.display_values[size]}</div>
                    )}
                  </td>
                ))}
                <td>{dualBase(row, doc)}</td>
                <td>
                  <select
                    value={text(row.diagram_view) || "front"}
                    disabled={readOnly}
                    onChange={(e) => patch(index, { diagram_view: e.target.value })}
                  >
                    <option>front</option>
                    <option>back</option>
                  </select>
                  {cell(index, "diagram_x", { type: "number", step: 0.5, placeholder: "x%" })}
                  {cell(index, "diagram_y", { type: "number", step: 0.5, placeholder: "y%" })}
                </td>
                {!readOnly && (
                  <td>
                    <RowButton
                      label="Regrade"
                      title="Preview grading from the base size"
                      onClick={() => regrade(index)}
                    />
                    <RowButton label="Remove" onClick={() => remove(index)} />
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
      {!readOnly && (
        <RowButton label="+ Add POM" onClick={() => setRows((list) => [...list, fresh()])} />
      )}
      <p className="hint">
        Every size needs a value before the pack can freeze — a missing value is a blocker, and
        graded rows must follow their grade. Dual-unit base is converted automatically; tick 1/2 for
        half measures so the printed table can never be read as a full measure.
      </p>
    </LabSectionCard>
  );
}

const GROUPS = [
  "Main Fabric",
  "Lining",
  "Interlining",
  "Thread",
  "Button",
  "Zipper",
  "Elastic",
  "Label",
  "Tag",
  "Packaging",
  "Other Trim",
];
const COLOUR_MODES = ["matched_to_body", "per_colourway", "fixed_shade", "natural_clear"] as const;
const APPROVALS = ["approved", "pending", "custom"] as const;

interface BomRowCopy extends BomLine {
  unit_cost: string;
}

function bomRows(lines: BomLine[]): BomRowCopy[] {
  return lines.map((line) => ({ ...line, unit_cost: amountText(line.unit_cost_minor) }));
}

export function bomSaveBody(rows: BomRowCopy[]) {
  return {
    bom: rows.map((row, index) => ({
      line_code: text(row.line_code),
      group_name: text(row.group_name),
      component: text(row.component),
      specification: text(row.specification),
      composition: blankToNull(row.composition),
      gsm: numberOrNull(row.gsm),
      colour: blankToNull(row.colour),
      colourway_id: integerOrNull(row.colourway_id),
      supplier_name: blankToNull(row.supplier_name),
      supplier_ref: blankToNull(row.supplier_ref),
      vendor_id: integerOrNull(row.vendor_id),
      placement: text(row.placement),
      consumption_per_pc: numberOrNull(row.consumption_per_pc),
      unit: text(row.unit),
      colour_mode: blankToNull(row.colour_mode),
      fabric_construction: blankToNull(row.fabric_construction),
      finish: blankToNull(row.finish),
      gsm_tolerance: numberOrNull(row.gsm_tolerance),
      shrinkage_limit_pct: numberOrNull(row.shrinkage_limit_pct),
      dimension_spec: blankToNull(row.dimension_spec),
      swatch_ref: blankToNull(row.swatch_ref),
      wastage_pct: numberOrNull(row.wastage_pct) ?? 0,
      unit_cost_minor: amountOrNull(row.unit_cost),
      currency: blankToNull(row.currency),
      approval_status: text(row.approval_status) || "pending",
      sort_order: index,
    })),
  };
}

export function BomSection({ doc, readOnly, syncKey, onSave }: EditorProps) {
  const { rows, setRows, patch, remove } = useRows<BomRowCopy>(syncKey, () =>
    bomRows(doc.bom ?? []),
  );
  const save = useSaveStatus();
  const vendors = useVendors().list;
  const submit = () =>
    quietly(
      save
        .run(() => onSave("bom", bomSaveBody(rows)))
        .then((reply) => setRows(bomRows(reply.bom ?? []))),
    );
  const input = (index: number, key: keyof BomRowCopy, extra: Record<string, unknown> = {}) =>
    rowInputs(rows[index], (change) => patch(index, change), readOnly)(key, extra);
  return (
    <LabSectionCard
      id="lab-s5"
      title="5 · Bill of Materials"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      <datalist id="bom-groups">
        {GROUPS.map((group) => (
          <option key={group} value={group} />
        ))}
      </datalist>
      {rows.length === 0 ? (
        <p className="hint">No BOM lines yet.</p>
      ) : (
        <div className="wide-table">
          <table className="lab-table">
            <TableHead
              columns={[
                "Code",
                "Group",
                "Component",
                "Spec / composition",
                "GSM",
                "Colour / colourway",
                "Supplier / vendor",
                "Placement",
                "Consumption",
                "Wastage %",
                "Unit cost",
                "Line total",
                "Status",
              ]}
              readOnly={readOnly}
            />
            <tbody>
              {rows.map((row, index) => (
                <tr key={row.id ?? `n${index}`}>
                  <td>{input(index, "line_code", { "aria-label": "BOM line code" })}</td>
                  <td>{input(index, "group_name", { list: "bom-groups" })}</td>
                  <td>{input(index, "component", { "aria-label": "BOM component" })}</td>
                  <td>
                    {input(index, "specification", { placeholder: "Specification" })}
                    {input(index, "composition", { placeholder: "Composition" })}
                    {input(index, "fabric_construction", {
                      placeholder: "Fabric construction / count",
                    })}
                    {input(index, "finish", { placeholder: "Finish" })}
                    {input(index, "dimension_spec", { placeholder: "Dimensions / material std" })}
                  </td>
                  <td>
                    {input(index, "gsm", { type: "number", step: 1 })}
                    {input(index, "gsm_tolerance", {
                      type: "number",
                      step: 1,
                      placeholder: "± tol",
                    })}
                    {input(index, "shrinkage_limit_pct", {
                      type: "number",
                      step: 0.1,
                      placeholder: "max shrink %",
                    })}
                  </td>
                  <td>
                    {input(index, "colour", { placeholder: "Colour" })}
                    <select
                      value={text(row.colour_mode)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { colour_mode: e.target.value })}
                    >
                      <option value="">Colour mode…</option>
                      {closedOptions(COLOUR_MODES)}
                    </select>
                    <select
                      value={text(row.colourway_id)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { colourway_id: e.target.value })}
                    >
                      <option value="">All colourways</option>
                      {(doc.colourways ?? []).map((c) => (
                        <option key={c.id} value={String(c.id)}>
                          {text(c.name)}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>
                    {input(index, "supplier_name", { placeholder: "Supplier" })}
                    {input(index, "supplier_ref", { placeholder: "Supplier ref" })}
                    <select
                      value={text(row.vendor_id)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { vendor_id: e.target.value })}
                    >
                      <option value="">No vendor</option>
                      {vendors.map((v) => (
                        <option key={v.id} value={String(v.id)}>
                          {text(v.name) || `Vendor #${v.id}`}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>{input(index, "placement")}</td>
                  <td>
                    {input(index, "consumption_per_pc", { type: "number", step: 0.001 })}
                    {input(index, "unit")}
                  </td>
                  <td>{input(index, "wastage_pct", { type: "number", step: 0.1 })}</td>
                  <td>
                    {input(index, "unit_cost", {
                      type: "number",
                      step: 0.01,
                      "aria-label": "Unit cost",
                    })}
                    {input(index, "currency", { className: "narrow" })}
                  </td>
                  <td>{formatMoney(row.line_total_minor, text(row.currency))}</td>
                  <td>
                    <select
                      value={text(row.approval_status) || "pending"}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { approval_status: e.target.value })}
                    >
                      {closedOptions(APPROVALS)}
                    </select>
                  </td>
                  {!readOnly && (
                    <td>
                      <RowButton label="Remove" onClick={() => remove(index)} />
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {!readOnly && (
        <RowButton
          label="+ Add BOM line"
          onClick={() =>
            setRows((list) => [
              ...list,
              {
                line_code: "",
                group_name: "Main Fabric",
                unit: "m",
                currency: "BDT",
                approval_status: "pending",
                unit_cost: "",
              },
            ])
          }
        />
      )}
      <p className="hint">
        A BOM line with consumption or a unit cost but not both is a warning — costing (Stage 4)
        prices from complete lines only. Consumption is per piece at the base size; one row per
        component (labels, hangtag, polybag, barcode and carton are separate rows).
      </p>
    </LabSectionCard>
  );
}

export function constructionSaveBody(rows: ConstructionOp[]) {
  return {
    construction: rows.map((row, index) => ({
      op_no: integerOrNull(row.op_no) ?? index + 1,
      operation: text(row.operation),
      stitch_type: blankToNull(row.stitch_type),
      iso_stitch_class: blankToNull(row.iso_stitch_class),
      spi: numberOrNull(row.spi),
      spi_tolerance: numberOrNull(row.spi_tolerance),
      finished_dimension: blankToNull(row.finished_dimension),
      seam_allowance_value: numberOrNull(row.seam_allowance_value),
      seam_allowance_unit: blankToNull(row.seam_allowance_unit),
      thread_bom_line_id: integerOrNull(row.thread_bom_line_id),
      machine: blankToNull(row.machine),
      specification: blankToNull(row.specification),
      critical: Boolean(row.critical),
      sort_order: index,
    })),
  };
}

export function ConstructionSection({ doc, readOnly, syncKey, onSave }: EditorProps) {
  const { rows, setRows, patch, remove } = useRows<ConstructionOp>(syncKey, () =>
    (doc.construction ?? []).map((op) => ({ ...op })),
  );
  const save = useSaveStatus();
  const threads = (doc.bom ?? []).filter((line) =>
    text(line.group_name).toLowerCase().includes("thread"),
  );
  const submit = () =>
    quietly(
      save
        .run(() => onSave("construction", constructionSaveBody(rows)))
        .then((reply) => setRows((reply.construction ?? []).map((op) => ({ ...op })))),
    );
  const input = (index: number, key: keyof ConstructionOp, extra: Record<string, unknown> = {}) =>
    rowInputs(rows[index], (change) => patch(index, change), readOnly)(key, extra);
  return (
    <LabSectionCard
      id="lab-s6"
      title="6 · Construction"
      status={save.status}
      onSave={submit}
      readOnly={readOnly}
    >
      {rows.length === 0 ? (
        <p className="hint">No construction operations yet.</p>
      ) : (
        <div className="wide-table">
          <table className="lab-table">
            <TableHead
              columns={[
                "Op",
                "Operation",
                "Stitch / ISO class",
                "SPI ±",
                "Finished dim.",
                "Seam allowance",
                "Thread (BOM)",
                "Machine",
                "Specification",
                "Critical",
              ]}
              readOnly={readOnly}
            />
            <tbody>
              {rows.map((row, index) => (
                <tr key={row.id ?? `n${index}`}>
                  <td>{input(index, "op_no", { type: "number" })}</td>
                  <td>{input(index, "operation", { "aria-label": "Operation" })}</td>
                  <td>
                    {input(index, "stitch_type", { placeholder: "Single needle lockstitch" })}
                    {input(index, "iso_stitch_class", { placeholder: "ISO 4915 e.g. 301" })}
                  </td>
                  <td>
                    {input(index, "spi", { type: "number", step: 0.5 })}
                    {input(index, "spi_tolerance", { type: "number", step: 0.5, placeholder: "±" })}
                  </td>
                  <td>
                    {input(index, "finished_dimension", { placeholder: "e.g. 2 cm finished hem" })}
                  </td>
                  <td>
                    {input(index, "seam_allowance_value", { type: "number", step: 0.01 })}
                    <select
                      value={text(row.seam_allowance_unit) || "in"}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { seam_allowance_unit: e.target.value })}
                    >
                      <option>in</option>
                      <option>cm</option>
                      <option>mm</option>
                    </select>
                  </td>
                  <td>
                    <select
                      value={text(row.thread_bom_line_id)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { thread_bom_line_id: e.target.value })}
                    >
                      <option value="">—</option>
                      {threads.map((line) => (
                        <option key={line.id} value={String(line.id)}>
                          {text(line.line_code)} · {text(line.component)}
                        </option>
                      ))}
                    </select>
                  </td>
                  <td>{input(index, "machine")}</td>
                  <td>{input(index, "specification")}</td>
                  <td>
                    <input
                      type="checkbox"
                      checked={Boolean(row.critical)}
                      disabled={readOnly}
                      onChange={(e) => patch(index, { critical: e.target.checked })}
                    />
                  </td>
                  {!readOnly && (
                    <td>
                      <RowButton label="Remove" onClick={() => remove(index)} />
                    </td>
                  )}
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      {!readOnly && (
        <RowButton
          label="+ Add operation"
          onClick={() =>
            setRows((list) => [
              ...list,
              {
                op_no: list.length + 1,
                seam_allowance_unit: "in",
                thread_bom_line_id: null,
                critical: false,
              },
            ])
          }
        />
      )}
    </LabSectionCard>
  );
}
