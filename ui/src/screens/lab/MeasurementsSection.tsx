// Points of measure: the diagram, the size chart applied, rows graded and saved.
import * as seasonsApi from "../../api/seasons";
import { useState } from "react";
import type { PackView, Pom, PomRow, RegradeReply, SizeChart } from "../../api/replies";
import type { ApplyChartBody, RegradeBody } from "../../api/lab";
import { listOf } from "../../shell/seasons";
import { readMeasurement } from "../../shell/measurementText";
import { letterCode, text, unitOf } from "./labModel";
import {
  baseValue,
  DIAGRAM_VIEWS,
  MEASURE_UNITS,
  POM_KINDS,
  pomSaveBody,
  pomShown,
  regradeBody,
} from "./pomFields";
import { ChoiceSelect } from "../../shell/fields";
import { MeasurementDiagram } from "./MeasurementDiagram";
import { LabSectionCard, RowButton, rowInputs } from "./shared";
import { quietly, useSaveStatus } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { useRows, type EditorProps } from "./sectionEditor";
import { orElse, useRead } from "../../shell/request";
import { useAsk } from "../../shell/ConfirmDialog";
import { mayDropUnsaved, type Question } from "../../shell/confirmations";
import { useScopeName } from "../../shell/unsavedEdits";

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
  const base = baseValue(row);
  if (base === null) return "—";
  const unit = pomShown(row, doc).unit;
  return unit === "cm" ? `${(base / 2.54).toFixed(1)} in` : `${(base * 2.54).toFixed(1)} cm`;
}

// A chart applied with cells that are no number: each named, none dropped unsaid.
export function chartLeftOutNote(cells: string[]): string {
  return `Chart applied — left out, not numbers: ${cells.join("; ")}. Correct them on the Size Charts screen and apply again.`;
}

// Whether a chart cell holds a value as the core copies it: a number, or a
// text that reads as a measurement ("27 1/2").
function holdsValue(cell: unknown): boolean {
  if (typeof cell === "number") return Number.isFinite(cell);
  return typeof cell === "string" && readMeasurement(cell) !== null;
}

// The sizes a chart row gives a value, by the rule the core copies it with:
// the first of `values` (by size, or a list on the chart's sizes), `vals` (a
// list on them), or a base value graded across the chart's sizes around the
// row's base size (the middle one when the row names none) that is present
// decides, even when it yields nothing.
function rowSizesWithValues(row: PomRow, chartSizes: readonly string[]): string[] {
  const { values, vals } = row as { values?: unknown; vals?: unknown };
  if (values !== null && typeof values === "object" && !Array.isArray(values)) {
    return Object.entries(values).flatMap(([size, cell]) => (holdsValue(cell) ? [size] : []));
  }
  const list = Array.isArray(values) ? values : Array.isArray(vals) ? vals : null;
  if (list) return chartSizes.filter((_, j) => j < list.length && holdsValue(list[j]));
  if (!holdsValue(row.base_value) && !holdsValue(row.value)) return [];
  if (!holdsValue(row.grade)) return [];
  const base =
    typeof row.base_size === "string"
      ? row.base_size
      : chartSizes[Math.floor(chartSizes.length / 2)];
  return chartSizes.includes(base) ? [...chartSizes] : [];
}

// The pack's sizes, in its order, that the chart holds no value for in any
// row, whatever its size labels name.
export function sizesWithoutValues(
  packSizes: readonly string[],
  chart: Pick<SizeChart, "sizes" | "poms">,
) {
  const valued = new Set(
    (Array.isArray(chart.poms) ? chart.poms : []).flatMap((row) =>
      row !== null && typeof row === "object" ? rowSizesWithValues(row, chart.sizes ?? []) : [],
    ),
  );
  return packSizes.filter((size) => !valued.has(size));
}

// The code a chart row is stored under: its own when not blank, else its
// letter code by position.
function chartRowCode(row: PomRow, index: number): string {
  const code = text((row as { code?: unknown }).code);
  return code.trim() === "" ? letterCode(index + 1) : code;
}

// The chart's rows an apply writes: every row on a replace; on a merge only
// those whose code the pack does not hold yet.
function rowsAdded(chart: Pick<SizeChart, "poms">, mode: string, packCodes: readonly string[]) {
  const held = new Set(packCodes);
  return (Array.isArray(chart.poms) ? chart.poms : []).filter(
    (row, index) =>
      row !== null &&
      typeof row === "object" &&
      !(mode === "merge" && held.has(chartRowCode(row, index))),
  );
}

// Whether the core refuses the chart: the rows it writes hold values, none
// on one of the pack's sizes (a pack without sizes takes any chart).
export function chartRefused(
  packSizes: readonly string[],
  chart: Pick<SizeChart, "sizes" | "poms">,
  mode: string,
  packCodes: readonly string[],
) {
  const added = { sizes: chart.sizes, poms: rowsAdded(chart, mode, packCodes) };
  const holdsAny = added.poms.some((row) => rowSizesWithValues(row, chart.sizes ?? []).length > 0);
  return (
    packSizes.length > 0 &&
    holdsAny &&
    sizesWithoutValues(packSizes, added).length === packSizes.length
  );
}

// The pack's sizes, in its order, that a row the chart adds holds no value
// for: each such row is stored empty there. A replace by a chart of no rows
// leaves every size empty when the pack holds POMs, as it removes them all.
export function sizesLeftEmpty(
  packSizes: readonly string[],
  chart: Pick<SizeChart, "sizes" | "poms">,
  mode: string,
  packCodes: readonly string[],
) {
  const added = rowsAdded(chart, mode, packCodes);
  if (mode === "replace" && added.length === 0 && packCodes.length > 0) return [...packSizes];
  const valued = added.map((row) => new Set(rowSizesWithValues(row, chart.sizes ?? [])));
  return packSizes.filter((size) => valued.some((sizes) => !sizes.has(size)));
}

function listed(names: readonly string[]): string {
  if (names.length <= 1) return names.join("");
  return `${names.slice(0, -1).join(", ")} and ${names[names.length - 1]}`;
}

// Asked before a chart that holds values for only some of the pack's sizes is
// applied: the pack's sizes cannot change, so the sizes it has no values for
// stay empty. (A chart whose rows hold values only on other sizes is refused
// by the core, in its own words.)
export function chartSizesQuestion(
  name: string,
  missing: readonly string[],
  mode: string,
): Question {
  const sizes = `${missing.length === 1 ? "size" : "sizes"} ${listed(missing)}`;
  const them = missing.length === 1 ? "it" : "them";
  const left =
    mode === "replace"
      ? `replacing the table with it leaves ${them} empty where its points of measure hold no value`
      : `the points of measure it adds are left empty there`;
  return {
    text: `The chart “${name}” has no values for ${sizes} of this pack — ${left}, and an empty size blocks a freeze.`,
    yes: "Apply the chart",
    no: "Stay",
  };
}

const CHART_MODES = [
  ["merge", "Fill missing only"],
  ["replace", "Replace the table"],
] as const;

export interface MeasureProps extends EditorProps {
  onApplyChart: (body: ApplyChartBody) => Promise<string[]>;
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
  const { rows, setRows, patch, remove, saved, edited } = useRows<PomRowCopy>(syncKey, () =>
    pomRows(doc.poms ?? []),
  );
  const [dialog, ask] = useAsk();
  const scope = useScopeName() ?? "the POM table";
  const save = useSaveStatus(edited, copiesKey(doc));
  const sizes = doc.size_set ?? [];
  const [chart, setChart] = useState("");
  const [mode, setMode] = useState("merge");
  const category = doc.style?.category_id ?? null;
  // The charts of the style's category to apply; none when they cannot be read.
  const charts = listOf(
    useRead(
      () => orElse(() => seasonsApi.sizeCharts(category ? { category } : {}), null),
      [category],
    ).data,
    "size_charts",
  );
  const submit = () =>
    quietly(save.run(async () => onSave("poms", pomSaveBody(rows, doc))).then(() => saved(rows)));
  // A preview: the graded values fill the row, stored only by the section save.
  const regrade = (index: number) => {
    quietly(
      save
        .run(
          async () => onRegrade(regradeBody(rows[index], index)),
          "Regrade preview filled — Save to keep it ✓",
        )
        .then((reply) => patch(index, { values: { ...(reply.values ?? {}) }, display_values: {} })),
    );
  };
  // The table then shows the stored POMs with the chart applied, so rows
  // not saved yet are dropped: asked first; Stay sends nothing.
  const apply = async () => {
    const chosen = charts.find((entry) => String(entry.id) === chart);
    // A chart the core refuses is sent unasked, so its refusal shows.
    const codes = (doc.poms ?? []).map((pom) => text(pom.code));
    const refused = chosen ? chartRefused(sizes, chosen, mode, codes) : true;
    const missing = chosen && !refused ? sizesLeftEmpty(sizes, chosen, mode, codes) : [];
    if (missing.length > 0 && chosen) {
      if (!(await ask(chartSizesQuestion(chosen.name, missing, mode)))) return;
    }
    if (!(await mayDropUnsaved(ask, edited ? [scope] : [], "applyChart"))) return;
    quietly(
      save
        .run(() => onApplyChart({ chart_id: Number(chart), mode }), "Chart applied ✓")
        .then((leftOut) => {
          // The table shows the chart as applied, as after a save.
          saved(rows);
          if (leftOut.length > 0) save.setStatus(chartLeftOutNote(leftOut));
        }),
    );
  };
  const fresh = (): PomRowCopy => ({
    code: "",
    name: "",
    method: "",
    grade_rule: "",
    measurement_condition: "",
    base_size: text(doc.base_size) || sizes[0] || "",
    // A new row is measured in the pack's unit.
    unit: unitOf(doc),
    tolerance_unit: unitOf(doc),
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
      {dialog}
      <MeasurementDiagram doc={doc} />
      {!readOnly && (
        <div className="chart-row">
          <label className="field">
            <span>Apply size chart</span>
            <ChoiceSelect
              value={chart}
              onChange={setChart}
              choices={charts.map((c) => [String(c.id), `${c.name} (${text(c.unit)})`])}
            >
              <option value="">Choose a chart…</option>
            </ChoiceSelect>
          </label>
          <label className="field">
            <span>Mode</span>
            <ChoiceSelect value={mode} onChange={setMode} choices={CHART_MODES} />
          </label>
          <button
            type="button"
            className="btn small"
            disabled={chart === ""}
            onClick={() => void apply()}
          >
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
                  <ChoiceSelect
                    aria-label={`Base size of ${text(row.code)}`}
                    value={text(row.base_size)}
                    disabled={readOnly}
                    onChange={(base_size) => patch(index, { base_size })}
                    choices={sizes}
                  />
                  <ChoiceSelect
                    aria-label={`Measuring unit of ${text(row.code)}`}
                    value={pomShown(row, doc).unit}
                    disabled={readOnly}
                    onChange={(unit) => patch(index, { unit })}
                    choices={MEASURE_UNITS}
                  />
                </td>
                <td>
                  {cell(index, "tolerance_value", { "aria-label": `${text(row.code)} tolerance` })}
                  <ChoiceSelect
                    aria-label={`Tolerance unit of ${text(row.code)}`}
                    value={pomShown(row, doc).tolerance_unit}
                    disabled={readOnly}
                    onChange={(tolerance_unit) => patch(index, { tolerance_unit })}
                    choices={MEASURE_UNITS}
                  />
                </td>
                <td>
                  {cell(index, "grade_value", { "aria-label": `${text(row.code)} grade` })}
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
                  <ChoiceSelect
                    aria-label={`Kind of ${text(row.code)}`}
                    value={pomShown(row, doc).pom_kind}
                    disabled={readOnly}
                    onChange={(pom_kind) => patch(index, { pom_kind })}
                    choices={POM_KINDS}
                  />
                  {cell(index, "measurement_condition", { placeholder: "condition" })}
                </td>
                {sizes.map((size) => (
                  <td key={size}>
                    <input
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
                  <ChoiceSelect
                    aria-label={`Diagram view of ${text(row.code)}`}
                    value={pomShown(row, doc).diagram_view}
                    disabled={readOnly}
                    onChange={(diagram_view) => patch(index, { diagram_view })}
                    choices={DIAGRAM_VIEWS}
                  />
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
