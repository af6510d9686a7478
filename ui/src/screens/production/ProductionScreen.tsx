// Production: direct orders placed on a frozen pack version, every order
// listed by status, and one order's record with its moves, quantities, TNA
// milestones, QC and the pin move. The production service decides every
// rule; the screen sends what was chosen with the acting user.
import * as labApi from "../../api/lab";
import * as productionApi from "../../api/production";
import { useEffect, useMemo, useRef, useState } from "react";
import { EditorActingPanel, useEditorActor } from "../../shell/acting";
import { useAsk } from "../../shell/ConfirmDialog";
import { mayLeaveUnsaved } from "../../shell/confirmations";
import { useLeaveGuard } from "../../shell/leaveGuard";
import { SelectField, TableHead } from "../../shell/fields";
import { useSeasons, useStyles, useVendors } from "../../shell/lists";
import type { PackVersion } from "../../api/replies";
import { orElse, useAction, useHolds, useRead } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import { listOf } from "../../shell/seasons";
import { useUnsavedEdits } from "../../shell/unsavedEdits";
import { DirectOrderForm } from "./DirectOrderForm";
import { ProductionOrderCard } from "./ProductionOrderCard";
import {
  ORDER_STATUSES,
  directOrderBody,
  emptyDirectForm,
  listedUnder,
  mayRecordQc,
  settleOrder,
  statusLabel,
  type DirectForm,
} from "./productionModel";
import { agreedPerPiece, producedText } from "../../shell/productionOrders";

const PROBES = { edit: ["production", "edit"], approve: ["production", "approve"] } as const;

// The frozen versions of a style's pack, in the reply's order; none without a pack.
async function frozenVersions(styleId: number | null): Promise<PackVersion[]> {
  if (styleId === null) return [];
  return orElse(async () => {
    const pack = await labApi.styleTechPack(styleId);
    if (typeof pack?.id !== "number") return [];
    return listOf(await labApi.techPackVersions(pack.id), "versions").filter(
      (version) => version.is_frozen,
    );
  }, []);
}

export function ProductionScreen({ go }: { go?: (id: string) => void }) {
  const { actor, setActor, users, rights, actingUser } = useEditorActor(PROBES);

  const [filter, setFilter] = useState("");
  const [selected, setSelected] = useState<number | null>(null);
  // Leaving the open order (another one, a filter without it, a new order,
  // another screen, a reload) drops the quantities, milestones and QC form
  // typed on its card and not saved: asked first.
  const [dialog, ask] = useAsk();
  const edits = useUnsavedEdits();
  const mayLeave = () => mayLeaveUnsaved(ask, edits.sections());
  // Set once the screen was let go for a screen of its own choosing.
  const released = useRef(false);
  useLeaveGuard(() => (released.current ? Promise.resolve(true) : mayLeave()));
  const leaveFor = async (screenId: string, before: () => void) => {
    if (!go) return before();
    if (!(await mayLeave())) return;
    before();
    released.current = true;
    go(screenId);
  };
  const openOrder = async (id: number) => {
    if (id !== selected && (await mayLeave())) setSelected(id);
  };
  const listRead = useRead(
    () => productionApi.productionOrders(filter === "" ? {} : { status: filter }),
    [filter],
  );
  const orders = listOf(listRead.data ?? null, "production_orders");
  // A change that took the open order out of the list keeps it open while
  // its card holds typed work.
  useEffect(() => {
    if (listRead.data)
      setSelected((now) =>
        settleOrder(listOf(listRead.data!, "production_orders"), now, edits.sections().length > 0),
      );
  }, [listRead.data, edits]);

  // The record's card is made once per order: a read after a change leaves
  // what is typed on it in place (ProductionOrderCard).
  const detailRead = useRead(
    async () => (selected === null ? null : productionApi.productionOrder(selected)),
    [selected],
  );
  const detail = selected === null ? null : (detailRead.data ?? null);
  // A filter the open order is not listed under closes it.
  const chooseFilter = async (next: string) => {
    if (detail && !listedUnder(next, detail.status)) {
      if (!(await mayLeave())) return;
      setSelected(null);
    }
    setFilter(next);
  };
  const loadError = listRead.error ?? detailRead.error;

  const vendors = useVendors().list;
  const seasons = useSeasons().list;
  const [seasonId, setSeasonId] = useState<number | string | null>(null);
  useEffect(() => setSeasonId((now) => (now !== null ? now : (seasons[0]?.id ?? null))), [seasons]);
  const styles = useStyles(seasonId).list;
  const [styleId, setStyleId] = useState<number | null>(null);
  useEffect(
    () =>
      setStyleId((now) =>
        now !== null && styles.some((style) => style.id === now) ? now : (styles[0]?.id ?? null),
      ),
    [styles],
  );
  const versionsRead = useRead(() => frozenVersions(styleId), [styleId]).data;
  const versions = useMemo(() => versionsRead ?? [], [versionsRead]);

  const [form, setForm] = useState<DirectForm>(emptyDirectForm);
  // The form's version follows the style: the last frozen one, or none.
  useEffect(() => {
    const last = versions[versions.length - 1];
    setForm((now) => ({ ...now, version_id: last ? String(last.id) : "" }));
  }, [versions]);

  const reloadAll = async () => {
    await Promise.all([listRead.reload(), detailRead.reload()]);
  };
  const action = useAction({ failureAsStatus: true, reload: reloadAll });
  const { busy, act } = action;
  useHolds(action, [selected, filter, seasonId, styleId, form]);

  // The new order opens in place of this one.
  const place = async () => {
    if (!(await mayLeave())) return;
    return act(
      () => productionApi.createProductionOrder(directOrderBody(form), actor),
      (reply) =>
        `Direct order ${reply.order_no} placed ✓ — it carries no RFQ lineage and is labelled direct everywhere.`,
      (reply) => setSelected(reply.id),
    );
  };

  return (
    <div className="screen production-screen">
      {dialog}
      <div className="page-head with-panel">
        <div>
          <h2>Production</h2>
          <p>
            Orders placed on accepted RFQ quotes — frozen at placement — or as labelled direct
            orders. The TNA timeline, the lifecycle and QC all run in the core; a final QC fail also
            lands on the vendor&apos;s record, where two fails blacklist.
          </p>
        </div>
        <EditorActingPanel users={users} actor={actor} onChoose={setActor}>
          {actingUser && (
            <div className="hint" data-testid="production-rights">
              {rights.edit ? "Can edit production" : "Cannot edit production"} ·{" "}
              {rights.approve
                ? "Can approve / cancel / move versions"
                : "Cancels and version moves are CEO / Project Manager work"}
            </div>
          )}
        </EditorActingPanel>
      </div>

      {loadError && <p className="error">⚠ {loadError}</p>}
      <ActionLines action={action} error="error status-line" status="banner status-line" />

      <DirectOrderForm
        form={form}
        onForm={setForm}
        seasons={seasons}
        seasonId={seasonId}
        onSeason={setSeasonId}
        styles={styles}
        styleId={styleId}
        onStyle={setStyleId}
        versions={versions}
        vendors={vendors}
        canPlace={!busy && rights.edit && form.vendor_id !== "" && form.version_id !== ""}
        refusedRole={!rights.edit && actingUser !== null}
        onPlace={() => void place()}
      />

      <div className="production-list-head">
        <SelectField
          id="production-filter"
          label="Orders by status"
          value={filter}
          onChange={(next) => void chooseFilter(next)}
          choices={ORDER_STATUSES}
        >
          <option value="">All statuses</option>
        </SelectField>
        {go && (
          <button className="btn ghost" onClick={() => go("tech-pack-lab")}>
            Open the Tech Pack Lab (RFQ packets) →
          </button>
        )}
      </div>

      {orders.length === 0 ? (
        <div className="card hint">
          No production orders yet — place one from an accepted quote in the RFQ panel, or as a
          direct order above.
        </div>
      ) : (
        <table className="lab-table production-list">
          <TableHead
            titles={[
              "Order",
              "Style",
              "Vendor",
              "Origin",
              "Kind",
              "Status",
              "Pieces",
              "Produced",
              "Agreed /pc",
              "Due",
            ]}
          />
          <tbody>
            {orders.map((order) => (
              <tr
                key={order.id}
                data-order={order.id}
                className={order.id === selected ? "selected" : undefined}
                onClick={() => void openOrder(order.id)}
              >
                <td>{order.order_no}</td>
                <td>
                  {order.style_code} — {order.style_name}
                </td>
                <td>
                  {order.vendor_name}
                  {order.vendor_blacklisted && " ⛔"}
                </td>
                <td>{order.direct ? "Direct — no RFQ" : "RFQ order"}</td>
                <td>{order.order_kind}</td>
                <td>{statusLabel(order.status)}</td>
                <td>{order.quantity_total}</td>
                <td>{producedText(order)}</td>
                <td>{agreedPerPiece(order)}</td>
                <td>{order.due_date || "—"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      {detail && (orders.length > 0 || edits.sections().length > 0) && (
        <ProductionOrderCard
          key={detail.id}
          order={detail}
          actor={actor}
          canEdit={rights.edit}
          canApprove={rights.approve}
          canRecordQc={mayRecordQc(actingUser)}
          busy={busy}
          act={act}
          changed={action.changed}
          edits={edits}
          leaveFor={(screenId, before) => void leaveFor(screenId, before)}
        />
      )}
    </div>
  );
}
