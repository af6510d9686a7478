// Vendors: local records and the service's approved directory, one vendor's
// record card with its published fees and QC history, and the QC form. The
// blacklist is the core's call; this screen only shows it.
import * as productionApi from "../../api/production";
import type { ProductionOrderRow } from "../../api/production";
import * as vendorsApi from "../../api/vendors";
import { useEffect, useState } from "react";
import { useVendors } from "../../shell/lists";
import type { VendorQcHistory } from "../../shell/replies";
import { orElse, useAction, useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import {
  VENDOR_KINDS,
  emptyQcForm,
  isServiceVendor,
  lastSyncedAt,
  listFees,
  orderCells,
  qcBody,
  qcMessage,
  recordFees,
  recordLine,
  settleSelection,
  syncMessage,
  type QcForm,
} from "./vendorsModel";

const noHistory: VendorQcHistory = { events: [], fail_count: 0 };

export function VendorsScreen({ go }: { go?: (id: string) => void }) {
  const vendorsRead = useVendors();
  const vendors = vendorsRead.list;
  const [selected, setSelected] = useState<number | null>(null);
  const [name, setName] = useState("");
  const [kind, setKind] = useState<string>(VENDOR_KINDS[0]);
  const [qc, setQc] = useState<QcForm>(emptyQcForm);
  const [status, setStatus] = useState("");
  // A failed read keeps the list shown.
  const error = vendorsRead.error === null ? "" : `⚠ ${vendorsRead.error}`;
  const { busy, run } = useAction();
  const { busy: syncing, run: runSync } = useAction();

  // Each list read keeps the selection while it is listed.
  useEffect(() => setSelected((now) => settleSelection(vendors, now)), [vendors]);

  const loadHistory = async (id: number | null): Promise<VendorQcHistory> => {
    if (id === null) return noHistory;
    return orElse(async () => {
      const reply = await vendorsApi.vendorQcHistory(id);
      return {
        events: listOf(reply, "events"),
        fail_count: typeof reply?.fail_count === "number" ? reply.fail_count : 0,
      };
    }, noHistory);
  };

  const historyRead = useRead(() => loadHistory(selected), [selected]);
  const history = historyRead.data ?? noHistory;
  const orders =
    useRead(async (): Promise<ProductionOrderRow[]> => {
      if (selected === null) return [];
      const reply = await orElse(
        () => productionApi.productionOrders({ vendor_id: selected }),
        null,
      );
      return listOf(reply, "production_orders");
    }, [selected]).data ?? [];

  const sync = async () => {
    setStatus("");
    const synced = await runSync(() => vendorsApi.syncVendors());
    if (!synced.ok) {
      setStatus(`⚠ Sync failed — ${synced.message}. The local directory is unchanged.`);
      return;
    }
    await vendorsRead.reload();
    setStatus(syncMessage(synced.value ?? {}));
  };

  const addVendor = async () => {
    setStatus("");
    const added = await run(async () => {
      const created = await vendorsApi.createVendor({ name: name.trim(), kind });
      setName("");
      setKind(VENDOR_KINDS[0]);
      await vendorsRead.reload();
      setSelected(created.id);
      setStatus(`${created.name} added as a local vendor ✓`);
    });
    if (!added.ok) setStatus(`⚠ ${added.message}`);
  };

  const current = vendors.find((vendor) => vendor.id === selected) ?? null;

  const recordQc = async () => {
    if (current === null) return;
    const vendorName = current.name;
    const id = current.id;
    setStatus("");
    const recorded = await run(async () => {
      const reply = await vendorsApi.recordVendorQc(id, qcBody(qc));
      const result = qc.result;
      setQc(emptyQcForm);
      await Promise.all([vendorsRead.reload(), historyRead.reload()]);
      setStatus(qcMessage(result, reply, vendorName));
    });
    if (!recorded.ok) setStatus(`⚠ ${recorded.message}`);
  };

  const lastSync = lastSyncedAt(vendors);

  return (
    <div>
      <div className="page-head vendors-head">
        <div>
          <h2>Vendors</h2>
          <p>
            Factories, pattern houses and freelancers — records kept on this PC, merged with the
            service's approved vendor directory. Two QC fails blacklist a vendor, in the core,
            automatically.
          </p>
        </div>
        <div className="vendors-sync">
          <button className="btn olive" disabled={syncing} onClick={() => void sync()}>
            {syncing ? "Syncing…" : "Sync service directory"}
          </button>
          <div className="hint">
            {lastSync !== null
              ? `Last synced: ${lastSync}`
              : "Never synced — the service directory has not been fetched yet"}
          </div>
        </div>
      </div>

      {error !== "" && <div className="error">{error}</div>}
      {status !== "" && <div className={status.startsWith("⚠") ? "error" : "banner"}>{status}</div>}

      <div className="card">
        <div className="row3">
          <div className="field">
            <label htmlFor="vendor-name">New local vendor</label>
            <input
              id="vendor-name"
              placeholder="e.g. Vendor A"
              value={name}
              onChange={(event) => setName(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="vendor-kind">Kind</label>
            <select id="vendor-kind" value={kind} onChange={(event) => setKind(event.target.value)}>
              {VENDOR_KINDS.map((option) => (
                <option key={option} value={option}>
                  {option}
                </option>
              ))}
            </select>
          </div>
          <button
            className="btn"
            disabled={busy || name.trim() === ""}
            onClick={() => void addVendor()}
          >
            Add local vendor
          </button>
        </div>
        <p className="hint">
          Local vendors live on this PC only. Vendors on the service programme arrive through the
          sync above — the desktop never applies or approves on a vendor's behalf.
        </p>
      </div>

      {vendors.length === 0 ? (
        <p className="hint">
          No vendors yet — add a local record above, or sync the service directory.
        </p>
      ) : (
        <table className="lab-table vendor-list">
          <thead>
            <tr>
              <th>Vendor</th>
              <th>Kind</th>
              <th>Source</th>
              <th>Stage</th>
              <th>Fees (vendor's own)</th>
              <th>Standing</th>
            </tr>
          </thead>
          <tbody>
            {vendors.map((vendor) => (
              <tr
                key={vendor.id}
                data-vendor={vendor.id}
                className={vendor.id === selected ? "selected" : undefined}
                onClick={() => setSelected(vendor.id)}
              >
                <td>{vendor.name}</td>
                <td>{vendor.kind || "—"}</td>
                <td>{isServiceVendor(vendor) ? "Service directory" : "This PC"}</td>
                <td>{vendor.stage}</td>
                <td>{listFees(vendor)}</td>
                <td>{vendor.blacklisted ? "⛔ Blacklisted" : "In good standing"}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}

      {current !== null && (
        <div className="card vendor-record">
          <h3>
            {current.name}
            {current.blacklisted && " — ⛔ blacklisted"}
          </h3>
          <div className="hint">{recordLine(current)}</div>
          {current.capabilities && (
            <p>
              <strong>Capabilities:</strong> {current.capabilities}
            </p>
          )}
          {current.capacity && (
            <p>
              <strong>Capacity:</strong> {current.capacity}
            </p>
          )}
          <p>
            <strong>Fees, as the vendor published them:</strong> {recordFees(current)}{" "}
            <span className="hint">
              — vendor-set fees are the operative prices; the app never recomputes them.
            </span>
          </p>

          <h4>QC history ({history.fail_count} fail(s) on record)</h4>
          {history.events.length === 0 ? (
            <p className="hint">No QC events recorded for this vendor yet.</p>
          ) : (
            <table className="lab-table qc-history">
              <thead>
                <tr>
                  <th>When</th>
                  <th>Result</th>
                  <th>AQL</th>
                  <th>Note</th>
                </tr>
              </thead>
              <tbody>
                {history.events.map((event) => (
                  <tr key={event.id} data-qc-event={event.id}>
                    <td>{event.created_at}</td>
                    <td>{event.result === "fail" ? "⛔ Fail" : "Pass"}</td>
                    <td>{event.aql_level || "—"}</td>
                    <td>{event.note || "—"}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}

          <div className="row3">
            <div className="field">
              <label htmlFor="qc-result">Result</label>
              <select
                id="qc-result"
                value={qc.result}
                onChange={(event) =>
                  setQc({ ...qc, result: event.target.value === "fail" ? "fail" : "pass" })
                }
              >
                <option value="pass">Pass</option>
                <option value="fail">Fail</option>
              </select>
            </div>
            <div className="field">
              <label htmlFor="qc-aql">AQL level</label>
              <input
                id="qc-aql"
                value={qc.aql_level}
                onChange={(event) => setQc({ ...qc, aql_level: event.target.value })}
              />
            </div>
            <div className="field">
              <label htmlFor="qc-note">Note</label>
              <input
                id="qc-note"
                value={qc.note}
                onChange={(event) => setQc({ ...qc, note: event.target.value })}
              />
            </div>
          </div>
          <button className="btn" disabled={busy} onClick={() => void recordQc()}>
            Record QC check
          </button>
          <p className="hint">
            A second recorded fail blacklists the vendor in the core — the flag is the core's call,
            not this screen's.
          </p>

          <>
            <h4>Production orders ({orders.length})</h4>
            {orders.length === 0 ? (
              <p className="hint">
                No production orders with this vendor yet — orders are placed from an accepted quote
                in the RFQ panel, or as direct orders in the Production module.
              </p>
            ) : (
              <table className="lab-table vendor-orders">
                <thead>
                  <tr>
                    {[
                      "Order",
                      "Style",
                      "Origin",
                      "Kind",
                      "Status",
                      "Pieces",
                      "Produced",
                      "Agreed /pc",
                    ].map((title) => (
                      <th key={title}>{title}</th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {orders.map((order) => (
                    <tr key={order.id}>
                      {orderCells(order).map((cell, index) => (
                        <td key={index}>{cell}</td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
            <div className="actions">
              <button className="btn ghost" onClick={() => go?.("production")}>
                Open in Production →
              </button>
            </div>
          </>
          <div className="actions">
            <button className="btn ghost" onClick={() => go?.("tech-pack-lab")}>
              Use in an RFQ packet →
            </button>
          </div>
          <p className="hint">
            Recipients are added from a packet's RFQ panel in the Tech Pack Lab — pick{" "}
            {current.name} there.
          </p>
        </div>
      )}
    </div>
  );
}
