// One cost sheet: its lines and inputs edited as copies, saved whole, with the
// totals the core computed, recalculation and approval.
import * as costingApi from "../../api/costing";
import { useState } from "react";
import { useAsk } from "../../shell/ConfirmDialog";
import { afterYes, approveCostSheetQuestion } from "../../shell/confirmations";
import type { CostSheet } from "../../api/replies";
import { useAction, useHolds } from "../../shell/request";
import { SAVED, statusBesideForm, useSyncedCopy } from "../../shell/editedCopy";
import { ActionLines, AnswerLine } from "../../shell/screenAction";
import {
  LINE_TYPES,
  approvedSheetMessage,
  marginText,
  statusTitle,
  totalText,
} from "./costingModel";
import {
  manualLine,
  saveBody,
  sheetCopy,
  type LineCopy,
  type SheetCopy,
} from "../../api/costSheetBodies";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  sheet: CostSheet;
  actor: number | null;
  canEdit: boolean;
  canApprove: boolean;
  // The style has another approved sheet, which an approval of this one supersedes.
  supersedes: boolean;
  onChanged: (sheet: CostSheet) => void;
}

type SheetField = Exclude<keyof SheetCopy, "lines">;

const FIELDS: [SheetField, string, string?][] = [
  ["currency", "Currency"],
  ["quantity_basis", "Planned quantity (pcs)"],
  ["overhead_per_pc", "Overhead / pc (direct)"],
  ["overhead_base", "Overhead base / pc"],
  ["overhead_base_volume", "Base annual volume"],
  ["user_volume", "Your annual volume"],
  ["price_factor", "Price factor (×)", "1.5"],
  ["sell_through", "Planned sell-through %"],
];

export function CostSheetEditor(props: Props) {
  const { sheet, actor, canEdit, canApprove, supersedes, onChanged } = props;
  // Made again for another sheet or status; every other answered change (a
  // save, a recalculation) moves the copy onto the stored sheet, keeping what
  // was typed meanwhile (useSyncedCopy). `edited`: the copy differs from it.
  const [copy, setCopy, saved, edited] = useSyncedCopy(`${sheet.id}:${sheet.status}`, () =>
    sheetCopy(sheet),
  );
  // A save answers on its own line beside the button, yet switches the
  // sheet's buttons off like any other change.
  const save = useAction({ failureAsStatus: true });
  const action = useAction({ failureAsStatus: true });
  const busy = action.busy || save.busy;
  const [setTarget, setSetTarget] = useState(false);
  useHolds(save, [sheet.id, copy]);
  useHolds(action, [sheet.id, copy, setTarget]);
  const [dialog, ask] = useAsk();
  const draft = sheet.status === "draft";
  const editable = draft && canEdit;

  const setLine = (index: number, change: Partial<LineCopy>) =>
    setCopy((now) => ({
      ...now,
      lines: now.lines.map((line, i) => (i === index ? { ...line, ...change } : line)),
    }));
  const removeLine = (index: number) =>
    setCopy((now) => ({ ...now, lines: now.lines.filter((_, i) => i !== index) }));
  const addLine = () =>
    setCopy((now) => ({ ...now, lines: [...now.lines, manualLine(now.lines.length)] }));

  // The answered sheet goes to the panel.
  const act = (work: () => Promise<CostSheet>, success: (reply: CostSheet) => string) =>
    action.act(work, success, (reply) => {
      onChanged(reply);
      save.setStatus(null);
    });
  const saveSheet = () => {
    const built = saveBody(copy);
    if ("problem" in built) {
      save.setStatus(`⚠ ${built.problem}`);
      return;
    }
    const sent = copy;
    void save.act(
      () => costingApi.updateCostSheet(sheet.id, built.body, actor),
      SAVED,
      (reply) => {
        saved(sent);
        onChanged(reply);
      },
    );
  };
  const recalculate = () =>
    act(
      () => costingApi.calculateCostSheet(sheet.id, actor),
      () => "Recalculated from the current BOM ✓",
    );
  // An approved sheet is frozen for good: asked first.
  const approve = () =>
    afterYes(
      ask,
      approveCostSheetQuestion(
        sheet.sheet_no,
        setTarget ? `${totalText(sheet.suggested_price_minor)} ${sheet.currency}` : null,
        supersedes,
      ),
      () =>
        act(
          () =>
            costingApi.approveCostSheet(sheet.id, { update_style_target_price: setTarget }, actor),
          (reply) => approvedSheetMessage(reply, setTarget),
        ),
    );

  return (
    <div className="cost-sheet" data-testid="cost-sheet">
      {dialog}
      <div className="lab-section-head">
        <h4>
          Sheet #{sheet.sheet_no} · {sheet.currency} · {statusTitle(sheet.status)}
          {sheet.version_id !== null && sheet.version_id !== undefined
            ? ` · from pack version #${sheet.version_id}`
            : ""}
        </h4>
        <AnswerLine
          text={save.busy ? "Saving…" : statusBesideForm(save.status, SAVED, edited)}
          className={save.status?.startsWith("⚠") ? "error" : "hint"}
          answered={save.answered}
          retry={save.retry}
          busy={busy}
        />
        {editable && (
          <button type="button" className="btn" disabled={busy} onClick={saveSheet}>
            Save sheet
          </button>
        )}
      </div>
      {sheet.stale && (
        <p className="cost-warn">
          ⚠ {sheet.stale_reason}{" "}
          {canEdit && (
            <button
              type="button"
              className="btn small"
              disabled={busy}
              onClick={() => void recalculate()}
            >
              Recalculate now
            </button>
          )}
        </p>
      )}
      {sheet.status === "approved" && (
        <p className="hint">
          Approved{sheet.approved_at ? ` ${sheet.approved_at.slice(0, 10)}` : ""} — an approved
          sheet is frozen; its numbers reproduce exactly from the lines below.
        </p>
      )}
      <div className="cost-lines-wrap">
        <table className="lab-table cost-lines">
          <thead>
            <tr>
              <th>Type</th>
              <th>Description</th>
              <th>Consumption</th>
              <th>Unit</th>
              <th>Wastage %</th>
              <th>Unit cost</th>
              <th title="Flat amount per piece — used when the line has no consumption × unit cost">
                Amount / pc
              </th>
              <th>Supplier</th>
              {editable && <th />}
            </tr>
          </thead>
          <tbody>
            {copy.lines.map((line, i) => (
              <LineRow
                key={i}
                line={line}
                index={i}
                readOnly={!editable}
                onChange={(change) => setLine(i, change)}
                onRemove={() => removeLine(i)}
              />
            ))}
          </tbody>
        </table>
      </div>
      {editable && (
        <button type="button" className="btn ghost small" onClick={addLine}>
          + Add a line (CM, finishing, transport…)
        </button>
      )}
      <p className="hint">
        A line with consumption and a unit cost is priced by the core as consumption × (1 + wastage)
        × unit cost when saved; a line with only an amount is a flat per-piece charge (CM,
        finishing, transport).
      </p>
      <div className="cost-fields">
        {FIELDS.map(([key, label, placeholder]) => (
          <label className="field" key={key}>
            <span>{label}</span>
            <input
              value={copy[key]}
              placeholder={placeholder}
              inputMode={key === "currency" ? undefined : "decimal"}
              disabled={!editable}
              onChange={(event) => setCopy((now) => ({ ...now, [key]: event.target.value }))}
            />
          </label>
        ))}
      </div>
      <p className="hint">
        With a base overhead and both volumes, the core rescales: effective overhead = base × base
        volume ÷ your volume. The direct per-piece overhead applies only when no base is set.
      </p>
      <div className="cost-totals" data-testid="cost-totals">
        <b>Saved totals (from the core):</b> direct {totalText(sheet.direct_cost_minor)} · overhead{" "}
        {totalText(sheet.overhead_per_pc_minor)} · total cost / pc{" "}
        <b>{totalText(sheet.total_cost_per_pc_minor)}</b> · suggested price{" "}
        <b>{totalText(sheet.suggested_price_minor)}</b> · margin {marginText(sheet.margin_bps)} ·
        Style target at last save {totalText(sheet.target_price_minor)} {sheet.currency}
      </div>
      {draft && (
        <div className="row cost-actions">
          {canEdit && (
            <button
              type="button"
              className="btn ghost"
              disabled={busy}
              onClick={() => void recalculate()}
            >
              Recalculate
            </button>
          )}
          {canApprove ? (
            <>
              <label className="field check">
                <input
                  type="checkbox"
                  checked={setTarget}
                  onChange={(event) => setSetTarget(event.target.checked)}
                />
                On approval, set the Style target price to the suggested price
              </label>
              <button
                type="button"
                className="btn olive"
                disabled={busy}
                onClick={() => void approve()}
              >
                Approve sheet
              </button>
            </>
          ) : (
            <span className="hint">Approval is CEO / Project Manager work.</span>
          )}
        </div>
      )}
      <ActionLines action={action} status="message" />
    </div>
  );
}

interface RowProps {
  line: LineCopy;
  index: number;
  readOnly: boolean;
  onChange: (change: Partial<LineCopy>) => void;
  onRemove: () => void;
}

function LineRow({ line, index, readOnly, onChange, onRemove }: RowProps) {
  const input = (
    key: "consumption" | "unit" | "wastage_pct" | "unit_cost" | "amount" | "supplier_name",
    label: string,
    numeric = true,
  ) => (
    <input
      aria-label={`${label} of line ${index + 1}`}
      value={line[key]}
      inputMode={numeric ? "decimal" : undefined}
      disabled={readOnly}
      onChange={(event) => onChange({ [key]: event.target.value })}
    />
  );
  return (
    <tr>
      <td>
        <ChoiceSelect
          aria-label={`Type of line ${index + 1}`}
          value={line.line_type}
          disabled={readOnly}
          onChange={(line_type) => onChange({ line_type })}
          choices={LINE_TYPES}
        />
      </td>
      <td>
        <input
          aria-label={`Description of line ${index + 1}`}
          value={line.description}
          placeholder="What this cost is"
          disabled={readOnly}
          onChange={(event) => onChange({ description: event.target.value })}
        />
        {line.bom_line_code && <span className="hint"> · BOM {line.bom_line_code}</span>}
      </td>
      <td>{input("consumption", "Consumption")}</td>
      <td>{input("unit", "Unit", false)}</td>
      <td>{input("wastage_pct", "Wastage %")}</td>
      <td>{input("unit_cost", "Unit cost")}</td>
      <td>{input("amount", "Amount / pc")}</td>
      <td>{input("supplier_name", "Supplier", false)}</td>
      {!readOnly && (
        <td>
          <button
            type="button"
            className="btn ghost small"
            aria-label={`Remove line ${index + 1}`}
            onClick={onRemove}
          >
            ✕
          </button>
        </td>
      )}
    </tr>
  );
}
