// "Approvals, Schedule & Versions": the approvals on record, the sample
// schedule saved as a section, the version history and the revision trail.
import type { PackVersion, Revision, ScheduleMilestone } from "../../api/replies";
import type { EditorProps } from "./sectionEditor";
import { text } from "./labModel";
import { scheduleBody, scheduleRows } from "./sectionBodies";
import {
  closedChoices,
  EditableRowsTable,
  LabSectionCard,
  RemoveCell,
  RowButton,
  rowInputs,
} from "./shared";
import { quietly, useSaveStatus, useSyncedCopy } from "../../shell/editedCopy";
import { copiesKey } from "./carriedCopies";
import { ChoiceSelect } from "../../shell/fields";

const STATUSES = ["planned", "in_progress", "done", "delayed", "cancelled"] as const;
const MILESTONES = [
  "Lab dips / fabric",
  "Proto sample",
  "Fit sample",
  "PP sample",
  "TOP sample",
  "Size set",
  "Strike-off",
  "Bulk start",
  "Inline inspection",
  "Final inspection",
  "Ex-factory",
];

interface Props extends EditorProps {
  versions: PackVersion[];
  revisions: Revision[];
  onViewVersion: (versionId: number) => void;
}

export function versionLine(version: PackVersion): string {
  let line = version.is_frozen
    ? `Sealed ${text(version.issued_at)} at status “${text(version.lifecycle_status)}”`
    : `Created ${text(version.created_at)}`;
  if (version.change_summary) line += ` · ${version.change_summary}`;
  if (version.snapshot_hash) line += ` · snapshot ${version.snapshot_hash.slice(0, 12)}…`;
  return line;
}

export function ScheduleSection({
  doc,
  readOnly,
  syncKey,
  onSave,
  versions,
  revisions,
  onViewVersion,
}: Props) {
  const [rows, setRows, saved, edited] = useSyncedCopy(syncKey, () => scheduleRows(doc.schedule));
  const save = useSaveStatus(edited, copiesKey(doc));
  const patch = (index: number, change: Partial<ScheduleMilestone>) =>
    setRows((list) => list.map((row, i) => (i === index ? { ...row, ...change } : row)));
  const submit = () =>
    quietly(save.run(() => onSave("schedule", scheduleBody(rows))).then(() => saved(rows)));
  const signOffs = doc.approvals ?? [];

  return (
    <LabSectionCard
      id="lab-s8b"
      title="Approvals, Schedule & Versions"
      status={save.status}
      onSave={submit}
      saveLabel="Save schedule"
      readOnly={readOnly}
    >
      <h4>Approvals</h4>
      {signOffs.length === 0 ? (
        <p className="hint">
          No approvals recorded yet. When a CEO or Project Manager moves the lifecycle above, the
          approval lands here with their name and role.
        </p>
      ) : (
        signOffs.map((signOff) => (
          <div key={signOff.id} data-testid="approval-line">
            ✓ <b>{text(signOff.stage)}</b> — {text(signOff.decision)} by{" "}
            {text(signOff.actor_name_snapshot)} ({text(signOff.actor_role)}) ·{" "}
            {text(signOff.created_at)}
            {signOff.note ? ` · ${signOff.note}` : ""}
          </div>
        ))
      )}

      <h4>Sample schedule</h4>
      <datalist id="schedule-milestones">
        {MILESTONES.map((milestone) => (
          <option key={milestone} value={milestone} />
        ))}
      </datalist>
      <EditableRowsTable
        rowCount={rows.length}
        emptyHint="No milestones yet."
        columns={["Milestone *", "Planned", "Actual", "Status", "Deliverables", "Owner", "Note"]}
        readOnly={readOnly}
        wide
        testId="schedule-rows"
        addLabel="+ Add milestone"
        onAdd={() => setRows((list) => [...list, { milestone: "", status: "planned" }])}
      >
        {rows.map((row, index) => {
          const input = rowInputs(row, (change) => patch(index, change), readOnly);
          return (
            <tr key={row.id ?? `n${index}`}>
              <td style={{ minWidth: 180 }}>
                {input("milestone", {
                  list: "schedule-milestones",
                  "aria-label": "Milestone",
                })}
              </td>
              <td>{input("planned_date", { type: "date", "aria-label": "Planned" })}</td>
              <td>{input("actual_date", { type: "date", "aria-label": "Actual" })}</td>
              <td>
                <ChoiceSelect
                  aria-label="Status"
                  value={text(row.status) || "planned"}
                  disabled={readOnly}
                  onChange={(status) => patch(index, { status })}
                  choices={closedChoices(STATUSES)}
                />
              </td>
              <td style={{ minWidth: 220 }}>
                {input("deliverables", { placeholder: "reports / approvals due" })}
              </td>
              <td>{input("owner", { "aria-label": "Owner" })}</td>
              <td>{input("note", { "aria-label": "Note" })}</td>
              <RemoveCell
                readOnly={readOnly}
                onRemove={() => setRows((list) => list.filter((_, i) => i !== index))}
              />
            </tr>
          );
        })}
      </EditableRowsTable>

      <h4>Version history</h4>
      {versions.length === 0 ? (
        <p className="hint">Loading versions…</p>
      ) : (
        versions.map((version) => (
          <div className="version-line" key={version.id} data-testid="version-line">
            <b>{text(version.version_label)}</b>{" "}
            {version.is_working && <span className="tag">Working draft</span>}{" "}
            {version.is_frozen && <span className="tag">📌 Frozen</span>}
            <div className="hint">{versionLine(version)}</div>
            {version.is_frozen && (
              <RowButton label="View frozen" onClick={() => onViewVersion(version.id)} />
            )}
          </div>
        ))
      )}

      <h4>Revision trail</h4>
      {revisions.length === 0 ? (
        <p className="hint">No revisions recorded yet.</p>
      ) : (
        revisions.map((revision, index) => (
          <div key={revision.id ?? index} data-testid="revision-line">
            <b>{text(revision.version)}</b> — {text(revision.event_type)} ·{" "}
            {text(revision.created_at)}
            {revision.note ? ` · ${revision.note}` : ""}
          </div>
        ))
      )}
    </LabSectionCard>
  );
}
