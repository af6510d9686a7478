// The pieces every Tech Pack Lab editor shares: the section card, its save
// button and the table parts (the local copy and save status are the shell's).
import type { ReactNode } from "react";
import type { Pom } from "../../api/replies";
import type { Choice } from "../../shell/fields";
import { ownUnitMark, pomCell } from "./labModel";
import { boxEvents } from "../../shell/numberBox";

interface CardProps {
  id: string;
  title: ReactNode;
  status?: string;
  onSave?: () => void;
  saveLabel?: string;
  readOnly: boolean;
  children: ReactNode;
}

export function LabSectionCard({
  id,
  title,
  status,
  onSave,
  saveLabel = "Save section",
  readOnly,
  children,
}: CardProps) {
  return (
    <section className="card lab-section" id={id}>
      <div className="lab-section-head">
        <h3>{title}</h3>
        <span className={status?.startsWith("⚠") ? "error" : "hint"}>{status}</span>
        {onSave && !readOnly && (
          <button type="button" className="btn" onClick={onSave}>
            {saveLabel}
          </button>
        )}
      </div>
      {children}
    </section>
  );
}

// The save button of a form inside a section card, with the form's own status.
export function FormSave({
  status,
  label,
  onSave,
  readOnly,
}: {
  status: string;
  label: string;
  onSave: () => void;
  readOnly: boolean;
}) {
  if (readOnly) return null;
  return (
    <div className="chart-row">
      {status && <span className={status.startsWith("⚠") ? "error" : "hint"}>{status}</span>}
      <button type="button" className="btn" onClick={onSave}>
        {label}
      </button>
    </div>
  );
}

// "{label}: {value}" with the label in bold; nothing when the value is missing or empty.
export function LabelLine({ label, value }: { label: string; value: ReactNode }) {
  if (value === undefined || value === null || value === "") return null;
  return (
    <div>
      <b>{label}:</b> {value}
    </div>
  );
}

// The choices of a closed list, each value shown with blanks for underscores.
export function closedChoices(values: readonly string[]): Choice[] {
  return values.map((value) => [value, value.replace(/_/g, " ")]);
}

// The small ghost button of a row or a list ("Remove", "+ Add …").
export function RowButton({
  label,
  onClick,
  title,
}: {
  label: string;
  onClick: () => void;
  title?: string;
}) {
  return (
    <button type="button" className="btn ghost small" title={title} onClick={onClick}>
      {label}
    </button>
  );
}

// The last cell of an editable row, its Remove button; none when read-only.
export function RemoveCell({ readOnly, onRemove }: { readOnly: boolean; onRemove: () => void }) {
  if (readOnly) return null;
  return (
    <td>
      <RowButton label="Remove" onClick={onRemove} />
    </td>
  );
}

// The head of an editor's table; the last, unnamed column holds "Remove".
export function TableHead({ columns, readOnly }: { columns: string[]; readOnly: boolean }) {
  return (
    <thead>
      <tr>
        {columns.map((name) => (
          <th key={name}>{name}</th>
        ))}
        {!readOnly && <th />}
      </tr>
    </thead>
  );
}

interface RowsTableProps {
  rowCount: number;
  // Said instead of the table while there are no rows.
  emptyHint: string;
  columns: string[];
  readOnly: boolean;
  // A wide table scrolls sideways inside its card.
  wide?: boolean;
  testId?: string;
  addLabel: string;
  onAdd: () => void;
  // The rows, each ending in its RemoveCell.
  children: ReactNode;
}

// An editor's table of rows, or its hint while there are none, and the button
// that adds a row unless read-only.
export function EditableRowsTable({
  rowCount,
  emptyHint,
  columns,
  readOnly,
  wide = false,
  testId,
  addLabel,
  onAdd,
  children,
}: RowsTableProps) {
  const table = (
    <table className="lab-table" data-testid={testId}>
      <TableHead columns={columns} readOnly={readOnly} />
      <tbody>{children}</tbody>
    </table>
  );
  return (
    <>
      {rowCount === 0 ? (
        <p className="hint">{emptyHint}</p>
      ) : wide ? (
        <div className="wide-table">{table}</div>
      ) : (
        table
      )}
      {!readOnly && <RowButton label={addLabel} onClick={onAdd} />}
    </>
  );
}

// Text inputs bound to one field each of a row of the copy.
export function rowInputs<T>(row: T, onChange: (change: Partial<T>) => void, readOnly: boolean) {
  return (key: keyof T, extra: Record<string, unknown> = {}) => (
    <input
      {...boxEvents(row[key] === undefined || row[key] === null ? "" : String(row[key]), (text) =>
        onChange({ [key]: text } as Partial<T>),
      )}
      disabled={readOnly}
      {...extra}
    />
  );
}

// A read-only table of POM values: the leading columns given, then one per size
// (the display value, else the value, else "—"). A row measured in another
// unit than the pack's `unit` shows its unit beside each value, as the PDF does.
export function PomValuesTable({
  poms,
  sizes,
  unit,
  lead,
}: {
  poms: Pom[];
  sizes: string[];
  unit: string;
  lead: [string, (pom: Pom) => ReactNode][];
}) {
  return (
    <table className="lab-table" data-testid="pom-table">
      <thead>
        <tr>
          {[...lead.map(([name]) => name), ...sizes].map((name) => (
            <th key={name}>{name}</th>
          ))}
        </tr>
      </thead>
      <tbody>
        {poms.map((pom, i) => (
          <tr key={pom.id ?? i}>
            {lead.map(([name, cell]) => (
              <td key={name}>{cell(pom)}</td>
            ))}
            {sizes.map((size) => {
              const cell = pomCell(pom, size);
              return <td key={size}>{cell ? `${cell}${ownUnitMark(pom, unit)}` : "—"}</td>;
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
}
