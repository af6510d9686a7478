// One production order's record: lineage and agreed figure, the receipt
// once completed, the lifecycle moves, the quantity grid, the TNA milestones,
// the QC record with its form, and the pin move to a newer frozen version.
// One card per order: a read after a change shows what is stored where
// nothing is typed, and what is typed in one part stays through a change in
// another; a part's edits go once that part's own change is stored, and
// survive a refusal. Each part reports to the screen's register whether it
// holds edits not saved, so that leaving the order asks first.
import * as productionApi from "../../api/production";
import type { ProductionOrder, QcRecorded } from "../../api/production";
import { useState } from "react";
import { useAsk } from "../../shell/ConfirmDialog";
import {
  afterYes,
  cancelProductionOrderQuestion,
  finalQcFailQuestion,
} from "../../shell/confirmations";
import { ChoiceSelect, InputField, SelectField, TableHead } from "../../shell/fields";
import { sameValue } from "../../shell/copyRebase";
import { useHolds, type Act } from "../../shell/request";
import { STYLE_FILTER_KEY, writeText } from "../../shell/storage";
import { UnsavedScope, useReportEdits, type UnsavedEdits } from "../../shell/unsavedEdits";
import {
  MILESTONE_STATES,
  QC_RESULTS,
  QC_STAGES,
  agreedFigure,
  completionSentence,
  editsLeft,
  emptyQcForm,
  isClosed,
  milestoneEditBody,
  milestoneEdited,
  milestoneShown,
  movedMessage,
  nextStates,
  packFactsLine,
  pinMovedMessage,
  qcBody,
  qcEdited,
  qcMessage,
  quantitiesEdited,
  quantityEditsBody,
  quantityShown,
  recordLine,
  statusLabel,
  type MilestoneEdits,
  type QcForm,
  type QuantityEdits,
} from "./productionModel";
import { ProductionQcHistory } from "./ProductionQcHistory";
import { NumberBox } from "../../shell/numberBox";

// Tells the screen's register whether the part here holds unsaved edits.
function ReportsEdits({ edited }: { edited: boolean }) {
  useReportEdits(edited);
  return null;
}

interface Props {
  order: ProductionOrder;
  actor: number | null;
  canEdit: boolean;
  canApprove: boolean;
  // A named, enabled acting user, whatever the role.
  canRecordQc: boolean;
  busy: boolean;
  act: Act;
  // The card's fields changed (see useHolds).
  changed: () => void;
  // Where the parts report edits not saved yet.
  edits: UnsavedEdits;
  // Leaves for another screen once the edits here may go; `before` runs
  // only then.
  leaveFor: (screenId: string, before: () => void) => void;
}

export function ProductionOrderCard({
  order,
  actor,
  canEdit,
  canApprove,
  canRecordQc,
  busy,
  act,
  changed,
  edits,
  leaveFor,
}: Props) {
  const [quantityEdits, setQuantityEdits] = useState<QuantityEdits>({});
  const [milestoneEdits, setMilestoneEdits] = useState<MilestoneEdits>({});
  const [qc, setQc] = useState<QcForm>(emptyQcForm);
  const [versionPick, setVersionPick] = useState("");
  useHolds({ changed }, [quantityEdits, milestoneEdits, qc, versionPick]);
  const id = order.id;
  const completion = completionSentence(order);
  const facts = packFactsLine(order);
  const newer = order.newer_version ?? null;
  const [dialog, ask] = useAsk();
  // A cancelled order moves no more: that move is asked first.
  const transition = (next: string) => {
    const send = () =>
      act(() => productionApi.transitionProductionOrder(id, { status: next }, actor), movedMessage);
    if (next !== "cancelled") return send();
    return afterYes(ask, cancelProductionOrderQuestion(order.order_no), send);
  };

  // A final fail lands on the vendor's record, where two fails blacklist:
  // asked first; a "no" sends nothing.
  const recordQc = () => {
    const sent = qc;
    const send = () =>
      act(
        () => productionApi.recordProductionQc(id, qcBody(sent), actor),
        (reply: QcRecorded) => qcMessage(reply, sent),
        // The form starts afresh, unless it was changed while the check ran.
        () => setQc((now) => (sameValue(now, sent) ? emptyQcForm : now)),
      );
    if (sent.stage !== "final" || sent.result !== "fail") return send();
    return afterYes(ask, finalQcFailQuestion(order.order_no, order.vendor_name ?? ""), send);
  };

  const editQuantity = (rowId: number, field: "quantity" | "produced_qty", value: string) =>
    setQuantityEdits((now) => ({ ...now, [rowId]: { ...now[rowId], [field]: value } }));
  const editMilestone = (
    key: string,
    field: "planned_date" | "actual_date" | "state",
    value: string,
  ) => setMilestoneEdits((now) => ({ ...now, [key]: { ...now[key], [field]: value } }));

  // The style is handed over only when the screen is left: a "Stay" keeps
  // the stock tab as it was.
  const viewInSales = () =>
    leaveFor("orders-sales", () => writeText(STYLE_FILTER_KEY, String(order.style_id)));

  return (
    <div className="card production-record" data-testid="production-record">
      {dialog}
      <UnsavedScope name="the ordered quantities" edits={edits}>
        <ReportsEdits edited={quantitiesEdited(order.quantities, quantityEdits, "quantity")} />
      </UnsavedScope>
      <UnsavedScope name="the produced quantities" edits={edits}>
        <ReportsEdits edited={quantitiesEdited(order.quantities, quantityEdits, "produced_qty")} />
      </UnsavedScope>
      {order.milestones.map((row) => (
        <UnsavedScope key={row.milestone_key} name={`the ${row.label} milestone`} edits={edits}>
          <ReportsEdits edited={milestoneEdited(row, milestoneEdits)} />
        </UnsavedScope>
      ))}
      <UnsavedScope name="the quality check" edits={edits}>
        <ReportsEdits edited={qcEdited(qc)} />
      </UnsavedScope>
      <h3>
        {order.order_no} — {statusLabel(order.status)}
        {order.direct && " · Direct order (no RFQ)"}
        {order.vendor_blacklisted && " · ⛔ vendor blacklisted"}
      </h3>
      <div className="hint">{recordLine(order)}</div>

      {newer && (
        <div className="pin-move">
          <p>
            ⚠ A newer frozen version exists ({newer.version_label}). This order still works from{" "}
            {order.version?.version_label} — the pin never follows a draft on its own.
          </p>
          {canApprove && !isClosed(order.status) && (
            <div className="actions">
              <ChoiceSelect
                aria-label="Move the pin to"
                value={versionPick}
                onChange={setVersionPick}
                choices={[[String(newer.id), String(newer.version_label)]]}
              >
                <option value="">Move the pin to…</option>
              </ChoiceSelect>
              <button
                className="btn small"
                disabled={busy || versionPick === ""}
                onClick={() =>
                  void act(
                    () =>
                      productionApi.moveProductionOrderVersion(
                        id,
                        { version_id: Number(versionPick) },
                        actor,
                      ),
                    pinMovedMessage,
                    () => setVersionPick(""),
                  )
                }
              >
                Move order to this version
              </button>
            </div>
          )}
        </div>
      )}

      <p>
        <strong>Agreed figure:</strong> {agreedFigure(order)}
      </p>

      {completion && (
        <p className="completion">
          {completion}{" "}
          <button className="btn small ghost" onClick={viewInSales}>
            View in Orders &amp; Sales
          </button>
        </p>
      )}
      {facts && <p className="hint">{facts}</p>}

      {nextStates(order.status).length > 0 && (
        <div className="actions transitions">
          {nextStates(order.status).map((next) => (
            <button
              key={next}
              className={next === "cancelled" ? "btn small ghost" : "btn small"}
              disabled={busy}
              onClick={() => void transition(next)}
            >
              Move to {statusLabel(next)}
            </button>
          ))}
        </div>
      )}
      {order.status === "qc_pending" && (
        <p className="hint">Ready comes only from a final QC pass below.</p>
      )}

      <h4>Quantities (total {order.quantity_total} — the core&apos;s sum)</h4>
      <table className="lab-table production-quantities">
        <TableHead titles={["Colourway", "Size", "Ratio", "Ordered", "Produced"]} />
        <tbody>
          {order.quantities.map((row) => (
            <tr key={row.id}>
              <td>{row.colourway_name || "—"}</td>
              <td>{row.size_label}</td>
              <td>{row.ratio ?? "—"}</td>
              {(["quantity", "produced_qty"] as const).map((field) => (
                <td key={field}>
                  <NumberBox
                    min={0}
                    aria-label={`${field === "quantity" ? "Ordered" : "Produced"} ${row.colourway_name ?? ""} ${row.size_label}`}
                    disabled={!canEdit}
                    value={quantityShown(row, quantityEdits, field)}
                    onText={(typed) => editQuantity(row.id, field, typed)}
                  />
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {canEdit && (
        <div className="actions">
          <button
            className="btn small"
            disabled={busy || Object.keys(quantityEdits).length === 0}
            onClick={() => {
              const sent = quantityEdits;
              void act(
                () =>
                  productionApi.updateProductionQuantities(
                    id,
                    { quantities: quantityEditsBody(sent, order.quantities) },
                    actor,
                  ),
                "Quantities saved — the total above is the core's own sum ✓",
                () => setQuantityEdits((now) => editsLeft(now, sent)),
              );
            }}
          >
            Save quantities
          </button>
        </div>
      )}

      <h4>TNA milestones</h4>
      <table className="lab-table production-milestones">
        <TableHead titles={["Milestone", "Planned", "Actual", "State", ...(canEdit ? [""] : [])]} />
        <tbody>
          {order.milestones.map((row) => (
            <tr key={row.id} data-milestone={row.milestone_key}>
              <td>{row.label}</td>
              {(["planned_date", "actual_date"] as const).map((field) => (
                <td key={field}>
                  <input
                    type="date"
                    aria-label={`${field === "planned_date" ? "Planned" : "Actual"} ${row.label}`}
                    value={milestoneShown(row, milestoneEdits, field)}
                    onChange={(event) =>
                      editMilestone(row.milestone_key, field, event.target.value)
                    }
                  />
                </td>
              ))}
              <td>
                <ChoiceSelect
                  aria-label={`State ${row.label}`}
                  value={milestoneShown(row, milestoneEdits, "state")}
                  onChange={(state) => editMilestone(row.milestone_key, "state", state)}
                  choices={MILESTONE_STATES}
                />
              </td>
              {canEdit && (
                <td>
                  <button
                    className="btn small"
                    disabled={busy || milestoneEdits[row.milestone_key] === undefined}
                    onClick={() => {
                      const sent = { [row.milestone_key]: milestoneEdits[row.milestone_key] };
                      void act(
                        () =>
                          productionApi.updateProductionMilestones(
                            id,
                            { milestones: [milestoneEditBody(row.milestone_key, sent)] },
                            actor,
                          ),
                        `${row.label} updated ✓`,
                        () => setMilestoneEdits((now) => editsLeft(now, sent)),
                      );
                    }}
                  >
                    Save
                  </button>
                </td>
              )}
            </tr>
          ))}
        </tbody>
      </table>
      <p className="hint">
        Planned dates were back-tracked by the core from the showroom date (else the due date):
        fabric in −21 days, cutting −14, sewing −10, finishing −5, QC −3, packing −2, delivery on
        the due date.
      </p>

      <h4>QC record</h4>
      <ProductionQcHistory checks={order.qc_checks} />
      <div className="row4 qc-form">
        <SelectField
          id="production-qc-stage"
          label="Stage"
          value={qc.stage}
          onChange={(value) => setQc({ ...qc, stage: value === "inline" ? "inline" : "final" })}
          choices={QC_STAGES}
        />
        <SelectField
          id="production-qc-result"
          label="Result"
          value={qc.result}
          onChange={(value) => setQc({ ...qc, result: value === "fail" ? "fail" : "pass" })}
          choices={QC_RESULTS}
        />
        <InputField
          id="production-qc-aql"
          label="AQL level"
          value={qc.aql_level}
          onChange={(value) => setQc({ ...qc, aql_level: value })}
        />
        <InputField
          id="production-qc-note"
          label="Note"
          value={qc.note}
          onChange={(value) => setQc({ ...qc, note: value })}
        />
      </div>
      <div className="actions">
        <button className="btn" disabled={busy || !canRecordQc} onClick={() => void recordQc()}>
          Record QC check
        </button>
      </div>
      <p className="hint">
        QC names its checker — pick the acting user above. A final pass moves the order to Ready; a
        final fail loops it back for rework and writes the fail onto the vendor&apos;s record (two
        fails blacklist). Inline checks stay on the order.
      </p>
    </div>
  );
}
