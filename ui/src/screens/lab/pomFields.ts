// The measurement fields of "4 · Points of Measure" as its save and its
// regrade send them. Every size cell, tolerance and grade reads through the
// one measurement reader: "16 1/2" goes as 16.5 with "16 1/2" as its display
// form, and a text that is no measurement stops the save, named by its POM
// and its size, before anything is sent.
import type { RegradeBody } from "../../api/lab";
import type { PomSaveBody, PomValueBody } from "../../api/labSectionBodies";
import type { PackView, Pom } from "../../api/replies";
import { MeasureFields, readMeasureField } from "../../shell/measurementText";
import { blankToNull, measureBody, numberField, numberOrNull, text, unitOf } from "./labModel";

export const MEASURE_UNITS = ["in", "cm"] as const;
export const POM_KINDS = ["garment", "construction"] as const;
export const DIAGRAM_VIEWS = ["front", "back"] as const;

// What the row's selects show where it stores nothing, and so what its save
// sends: the tolerance in the row's unit (the pack's when it has none), a
// garment measure, on the front view.
export function pomShown(row: Pom, doc: PackView) {
  const unit = text(row.unit) || unitOf(doc);
  return {
    unit,
    tolerance_unit: text(row.tolerance_unit) || unit,
    pom_kind: text(row.pom_kind) || "garment",
    diagram_view: text(row.diagram_view) || "front",
  };
}

// What a refusal calls a POM: its name, else its code, else its place.
export function pomLabel(pom: Pom, index: number): string {
  return text(pom.name).trim() || text(pom.code).trim() || `POM ${index + 1}`;
}

// The section "poms" as typed; throws the refusal when a field is no measurement.
export function pomSaveBody(rows: Pom[], doc: PackView): PomSaveBody {
  const sizes = doc.size_set ?? [];
  const fields = new MeasureFields();
  const poms = rows.map((row, index) => {
    const label = pomLabel(row, index);
    const values: Record<string, PomValueBody> = {};
    for (const size of sizes) {
      const read = fields.read(row.values?.[size], label, `size ${size}`);
      if (read) values[size] = measureBody(read, row.display_values?.[size]);
    }
    const shown = pomShown(row, doc);
    return {
      code: text(row.code),
      name: text(row.name),
      method: text(row.method),
      unit: shown.unit,
      base_size: text(row.base_size),
      tolerance_value: fields.number(row.tolerance_value, label, "tolerance"),
      tolerance_unit: shown.tolerance_unit,
      grade_value: fields.number(row.grade_value, label, "grade"),
      grade_rule: blankToNull(row.grade_rule),
      graded: Boolean(row.graded),
      half_measure: Boolean(row.half_measure),
      pom_kind: shown.pom_kind,
      measurement_condition: blankToNull(row.measurement_condition),
      values,
      diagram_view: shown.diagram_view,
      diagram_x: numberField(row.diagram_x, `Diagram x% of ${label}`),
      diagram_y: numberField(row.diagram_y, `Diagram y% of ${label}`),
      diagram_x2: numberOrNull(row.diagram_x2),
      diagram_y2: numberOrNull(row.diagram_y2),
      diagram_label_side: blankToNull(row.diagram_label_side),
      sort_order: index,
    };
  });
  fields.check();
  return { poms };
}

// One row's regrade preview as typed: its cells and grade read the same way.
export function regradeBody(row: Pom, index: number): RegradeBody {
  const label = pomLabel(row, index);
  const fields = new MeasureFields();
  const values: Record<string, number> = {};
  for (const [size, cell] of Object.entries(row.values ?? {})) {
    const read = fields.read(cell, label, `size ${size}`);
    if (read) values[size] = read.value;
  }
  const grade = fields.read(row.grade_value, label, "grade");
  fields.check();
  // Graded from the base the row shows and its value there, saved or not.
  const base = text(row.base_size);
  return {
    code: text(row.code),
    base_size: base,
    ...(base in values ? { base_value: values[base] } : {}),
    grade_value: grade?.value ?? null,
    values,
  };
}

// The row's value at its base size as a number, or null.
export function baseValue(row: Pom): number | null {
  const read = readMeasureField(row.values?.[text(row.base_size)]);
  return read !== null && read !== "blank" ? read.value : null;
}
