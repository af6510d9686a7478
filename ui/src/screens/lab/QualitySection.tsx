// "8 · Quality & Compliance": QC checkpoints and lab tests saved together as
// one section, and the AQL and measurement-audit details saved on their own.
import type { LabTest, PackView, QcCheckpoint } from "../../api/replies";
import type { EditorProps } from "./sectionEditor";
import { text } from "./labModel";
import { aqlFields, aqlForm, detailsChange, qcBody, type AqlForm } from "./sectionBodies";
import {
  closedChoices,
  EditableRowsTable,
  FormSave,
  LabSectionCard,
  RemoveCell,
  rowInputs,
} from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { ChoiceSelect } from "../../shell/fields";
import { boxEvents } from "../../shell/numberBox";

const STAGES = ["proto", "pp", "inline", "mid-line", "final", "shipment"] as const;
const RESULTS = ["not_tested", "pass", "fail", "not_required"] as const;

interface Props extends EditorProps {
  onSaveDetails: (fields: Record<string, unknown>) => Promise<PackView>;
}

const copies = <T,>(rows: T[] | undefined): T[] => (rows ?? []).map((row) => ({ ...row }));

export function QualitySection({ doc, readOnly, syncKey, onSave, onSaveDetails }: Props) {
  const [checkpoints, setCheckpoints, checkpointsSaved, checkpointsEdited] = useSyncedCopy(
    syncKey,
    () => copies<QcCheckpoint>(doc.qc_checkpoints),
  );
  const [tests, setTests, testsSaved, testsEdited] = useSyncedCopy(syncKey, () =>
    copies<LabTest>(doc.lab_tests),
  );
  const [aql, setAql, aqlSaved, aqlEdited] = useSyncedCopy<AqlForm>(syncKey, () =>
    aqlForm(doc.details),
  );
  const save = useSaveStatus(checkpointsEdited || testsEdited, copiesKey(doc));
  const aqlSave = useSaveStatus(aqlEdited, copiesKey(doc));
  const patchCheckpoint = (index: number, change: Partial<QcCheckpoint>) =>
    setCheckpoints((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const patchTest = (index: number, change: Partial<LabTest>) =>
    setTests((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const submit = () =>
    quietly(
      save
        .run(() => onSave("qc", qcBody(checkpoints, tests)))
        .then(() => {
          checkpointsSaved(checkpoints);
          testsSaved(tests);
        }),
    );
  // Read inside the save, so a count it cannot keep is the save's refusal.
  const submitAql = () =>
    quietly(
      aqlSave
        .run(() => onSaveDetails(detailsChange(aqlFields, aql, aqlForm(doc.details))))
        .then(() => aqlSaved(aql)),
    );
  const aqlInput = (key: keyof AqlForm, extra: Record<string, unknown> = {}) => (
    <input
      {...boxEvents(aql[key], (typed) => setAql((now) => ({ ...now, [key]: typed })))}
      disabled={readOnly}
      {...extra}
    />
  );

  return (
    <LabSectionCard
      id="lab-s8"
      title="8 · Quality & Compliance"
      status={save.status}
      onSave={submit}
      saveLabel="Save checkpoints & tests"
      readOnly={readOnly}
    >
      <h4>QC checkpoints</h4>
      <EditableRowsTable
        rowCount={checkpoints.length}
        emptyHint="No checkpoints yet."
        columns={["Stage", "Checkpoint *", "Critical"]}
        readOnly={readOnly}
        testId="qc-checkpoints"
        addLabel="+ Add checkpoint"
        onAdd={() =>
          setCheckpoints((list) => [...list, { stage: "final", checkpoint: "", critical: false }])
        }
      >
        {checkpoints.map((row, index) => (
          <tr key={row.id ?? `n${index}`}>
            <td>
              <ChoiceSelect
                aria-label="Stage"
                value={text(row.stage) || "final"}
                disabled={readOnly}
                onChange={(stage) => patchCheckpoint(index, { stage })}
                choices={STAGES}
              />
            </td>
            <td style={{ minWidth: 260 }}>
              {rowInputs(
                row,
                (change) => patchCheckpoint(index, change),
                readOnly,
              )("checkpoint", { "aria-label": "Checkpoint" })}
            </td>
            <td>
              <input
                type="checkbox"
                aria-label="Critical"
                checked={Boolean(row.critical)}
                disabled={readOnly}
                onChange={(e) => patchCheckpoint(index, { critical: e.target.checked })}
              />
            </td>
            <RemoveCell
              readOnly={readOnly}
              onRemove={() => setCheckpoints((list) => list.filter((_, i) => i !== index))}
            />
          </tr>
        ))}
      </EditableRowsTable>

      <h4>Lab tests</h4>
      <EditableRowsTable
        rowCount={tests.length}
        emptyHint="No lab tests yet."
        columns={["Test *", "Method / standard", "Requirement", "Applies to", "Result"]}
        readOnly={readOnly}
        testId="lab-tests"
        addLabel="+ Add lab test"
        onAdd={() => setTests((list) => [...list, { result_status: "not_tested" }])}
      >
        {tests.map((row, index) => {
          const input = rowInputs(row, (change) => patchTest(index, change), readOnly);
          return (
            <tr key={row.id ?? `n${index}`}>
              <td>
                {input("test_name", {
                  "aria-label": "Test",
                  placeholder: "Colourfastness to washing",
                })}
              </td>
              <td>{input("method_standard", { placeholder: "ISO 105-C06" })}</td>
              <td>
                {input("requirement", {
                  "aria-label": "Requirement",
                  placeholder: "Grade 4 min",
                })}
              </td>
              <td>{input("applies_to", { placeholder: "Main fabric, all colourways" })}</td>
              <td>
                <ChoiceSelect
                  aria-label="Result"
                  value={text(row.result_status) || "not_tested"}
                  disabled={readOnly}
                  onChange={(result_status) => patchTest(index, { result_status })}
                  choices={closedChoices(RESULTS)}
                />
                {input("result_value", { placeholder: "result value" })}
              </td>
              <RemoveCell
                readOnly={readOnly}
                onRemove={() => setTests((list) => list.filter((_, i) => i !== index))}
              />
            </tr>
          );
        })}
      </EditableRowsTable>

      <h4>AQL &amp; measurement audit</h4>
      <div className="lab-grid" data-testid="aql-form">
        <label className="field">
          <span>AQL level</span>
          {aqlInput("aql_level", { placeholder: "II" })}
        </label>
        <div className="field">
          <span>Critical / Major / Minor</span>
          <div className="chart-row">
            {aqlInput("aql_critical", {
              type: "number",
              step: 0.1,
              placeholder: "0",
              "aria-label": "AQL critical",
            })}
            {aqlInput("aql_major", {
              type: "number",
              step: 0.1,
              placeholder: "2.5",
              "aria-label": "AQL major",
            })}
            {aqlInput("aql_minor", {
              type: "number",
              step: 0.1,
              placeholder: "4.0",
              "aria-label": "AQL minor",
            })}
          </div>
        </div>
        <label className="field">
          <span>Measurement audit — min pieces</span>
          {aqlInput("measurement_audit_min_pcs", { type: "number" })}
        </label>
        <label className="field">
          <span>Sampling standard</span>
          {aqlInput("sampling_standard", { placeholder: "ISO 2859-1" })}
        </label>
        <div className="field">
          <span>Inspection level / sampling type</span>
          <div className="chart-row">
            {aqlInput("inspection_level", {
              placeholder: "General II",
              "aria-label": "Inspection level",
            })}
            {aqlInput("sampling_type", { placeholder: "Single", "aria-label": "Sampling type" })}
          </div>
        </div>
        <label className="field">
          <span>Deviation rule</span>
          {aqlInput("deviation_rule", {
            placeholder: "e.g. 2 of 5 pieces beyond tolerance = lot fail",
          })}
        </label>
      </div>
      <FormSave
        status={aqlSave.status}
        label="Save AQL & audit"
        onSave={submitAql}
        readOnly={readOnly}
      />
    </LabSectionCard>
  );
}
