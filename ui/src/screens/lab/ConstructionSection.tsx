// Construction: the sewing operations and the BOM lines they use.
import type { ConstructionSaveBody } from "../../api/labSectionBodies";
import type { ConstructionOp } from "../../api/replies";
import { blankToNull, integerOrNull, numberField, text } from "./labModel";
import { EditableRowsTable, LabSectionCard, RemoveCell, rowInputs } from "./shared";
import { quietly, useSaveStatus } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { MeasureFields } from "../../shell/measurementText";
import { countField, readWhole } from "../../api/money";
import { useRows, type EditorProps } from "./sectionEditor";
import { rowsLead } from "./carriedCopies";
import { ChoiceSelect } from "../../shell/fields";

// What a refusal calls an operation: its description, else its number (its
// place when the number typed is none the save keeps).
function operationLabel(row: ConstructionOp, index: number): string {
  const typed = readWhole(text(row.op_no));
  return (
    text(row.operation).trim() || `Op ${typed.ok && typed.value !== null ? typed.value : index + 1}`
  );
}

// The section "construction" as typed. The seam allowance reads through the
// one measurement reader ("3/8" goes as 0.375; the column keeps no display
// form); a text that is no measurement throws the refusal, naming its row. The
// operation number is a count, its place when blank.
const SEAM_UNITS = ["in", "cm", "mm"];

// The seam allowance unit the row's select shows, and so what its save sends.
function seamUnitShown(row: ConstructionOp): string {
  return text(row.seam_allowance_unit) || "in";
}

export function constructionSaveBody(rows: ConstructionOp[]): ConstructionSaveBody {
  const fields = new MeasureFields();
  const body = {
    construction: rows.map((row, index) => ({
      op_no:
        countField(text(row.op_no), `Operation number of ${operationLabel(row, index)}`) ??
        index + 1,
      operation: text(row.operation),
      stitch_type: blankToNull(row.stitch_type),
      iso_stitch_class: blankToNull(row.iso_stitch_class),
      spi: numberField(row.spi, `SPI of ${operationLabel(row, index)}`),
      spi_tolerance: numberField(
        row.spi_tolerance,
        `SPI tolerance of ${operationLabel(row, index)}`,
      ),
      finished_dimension: blankToNull(row.finished_dimension),
      seam_allowance_value: fields.number(
        row.seam_allowance_value,
        operationLabel(row, index),
        "seam allowance",
      ),
      seam_allowance_unit: seamUnitShown(row),
      thread_bom_line_id: integerOrNull(row.thread_bom_line_id),
      machine: blankToNull(row.machine),
      specification: blankToNull(row.specification),
      critical: Boolean(row.critical),
      sort_order: index,
    })),
  };
  fields.check();
  return body;
}

export function ConstructionSection({ doc, readOnly, syncKey, onSave, carried }: EditorProps) {
  const { rows, setRows, patch, remove, saved, edited } = useRows<ConstructionOp>(
    syncKey,
    () => (doc.construction ?? []).map((op) => ({ ...op })),
    rowsLead("construction", doc, carried),
  );
  const save = useSaveStatus(edited, copiesKey(doc));
  const threads = (doc.bom ?? []).filter((line) =>
    text(line.group_name).toLowerCase().includes("thread"),
  );
  const submit = () =>
    quietly(
      save.run(() => onSave("construction", constructionSaveBody(rows))).then(() => saved(rows)),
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
      <EditableRowsTable
        rowCount={rows.length}
        emptyHint="No construction operations yet."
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
        wide
        addLabel="+ Add operation"
        onAdd={() =>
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
      >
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
            <td>{input(index, "finished_dimension", { placeholder: "e.g. 2 cm finished hem" })}</td>
            <td>
              {input(index, "seam_allowance_value", {
                "aria-label": `Op ${text(row.op_no) || index + 1} seam allowance`,
              })}
              <ChoiceSelect
                aria-label={`Seam allowance unit of op ${text(row.op_no) || index + 1}`}
                value={seamUnitShown(row)}
                disabled={readOnly}
                onChange={(seam_allowance_unit) => patch(index, { seam_allowance_unit })}
                choices={SEAM_UNITS}
              />
            </td>
            <td>
              <ChoiceSelect
                value={text(row.thread_bom_line_id)}
                disabled={readOnly}
                onChange={(thread_bom_line_id) => patch(index, { thread_bom_line_id })}
                choices={threads.map((line) => [
                  String(line.id),
                  `${text(line.line_code)} · ${text(line.component)}`,
                ])}
              >
                <option value="">—</option>
              </ChoiceSelect>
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
            <RemoveCell readOnly={readOnly} onRemove={() => remove(index)} />
          </tr>
        ))}
      </EditableRowsTable>
    </LabSectionCard>
  );
}
