// Vendors: local records and the service's approved directory, one vendor's
// record card with its published fees and QC history, and the QC form. The
// blacklist is the core's call; this screen only shows it.
import * as vendorsApi from "../../api/vendors";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useAsk } from "../../shell/ConfirmDialog";
import { afterYes, finalQcFailQuestion } from "../../shell/confirmations";
import { useVendors } from "../../shell/lists";
import { useAction, useHolds, worded } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import { AddVendorCard } from "./AddVendorCard";
import { useVendorRecord } from "./useVendorRecord";
import { VendorList } from "./VendorList";
import { VendorRecordCard } from "./VendorRecordCard";
import {
  VENDOR_KINDS,
  emptyQcForm,
  lastSyncedAt,
  qcBody,
  qcMessage,
  settleSelection,
  syncMessage,
  type QcForm,
} from "./vendorsModel";

export function VendorsScreen({ go }: { go?: (id: string) => void }) {
  const vendorsRead = useVendors();
  const vendors = vendorsRead.list;
  const [selected, setSelected] = useState<number | null>(null);
  const [name, setName] = useState("");
  const [kind, setKind] = useState<string>(VENDOR_KINDS[0]);
  const [qc, setQc] = useState<QcForm>(emptyQcForm);
  // A failed read keeps the list shown.
  const error = vendorsRead.error === null ? "" : `⚠ ${vendorsRead.error}`;
  // Adding and QC answer on one status line, the sync (which words its own
  // failure and has its own busy flag) on another; each clears the other's.
  const action = useAction({ failureAsStatus: true });
  const syncAction = useAction({ failureAsStatus: true });
  useHolds(action, [selected, name, kind, qc]);
  const { busy, setStatus } = action;
  const [dialog, ask] = useAsk();
  const syncing = syncAction.busy;
  const act: typeof action.act = (work, success, after) => {
    syncAction.setStatus(null);
    return action.act(work, success, after);
  };

  // Each list read keeps the selection while it is listed.
  useEffect(() => setSelected((now) => settleSelection(vendors, now)), [vendors]);

  const { historyRead, history, orders } = useVendorRecord(selected);

  // The vendor the status line speaks of: once another is chosen, its line
  // (an added vendor, a QC check) is no longer about the record shown, and
  // the QC result and note typed for the last vendor go with it. Both go
  // before the browser paints, so the new record never shows under them.
  const lineVendor = useRef<number | null>(null);
  const formVendor = useRef<number | null>(selected);
  useLayoutEffect(() => {
    if (selected !== lineVendor.current) setStatus(null);
    if (selected !== formVendor.current) setQc(emptyQcForm);
    formVendor.current = selected;
  }, [selected, setStatus]);

  const sync = () => {
    action.setStatus(null);
    return syncAction.act(
      () =>
        worded(
          () => vendorsApi.syncVendors(),
          (message) => `Sync failed — ${message}. The local directory is unchanged.`,
        ),
      (reply) => syncMessage(reply ?? {}),
      () => vendorsRead.reload(),
    );
  };

  const addVendor = () =>
    act(
      async () => {
        const created = await vendorsApi.createVendor({ name: name.trim(), kind });
        setName("");
        setKind(VENDOR_KINDS[0]);
        await vendorsRead.reload();
        lineVendor.current = created.id;
        setSelected(created.id);
        return created;
      },
      (created) => `${created.name} added as a local vendor ✓`,
    );

  const current = vendors.find((vendor) => vendor.id === selected) ?? null;

  // A fail lands on the vendor's record, where two fails blacklist: asked
  // first, as on Production; a "no" sends nothing.
  const recordQc = async () => {
    if (current === null) return;
    const vendorName = current.name;
    const id = current.id;
    const result = qc.result;
    const send = () => {
      lineVendor.current = id;
      return act(
        async () => {
          const reply = await vendorsApi.recordVendorQc(id, qcBody(qc));
          setQc(emptyQcForm);
          await Promise.all([vendorsRead.reload(), historyRead.reload()]);
          return reply;
        },
        (reply) => qcMessage(result, reply, vendorName),
      );
    };
    if (result !== "fail") return send();
    return afterYes(ask, finalQcFailQuestion(null, vendorName), send);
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
      <ActionLines action={syncAction} status="banner" />
      <ActionLines action={action} status="banner" />

      <AddVendorCard
        name={name}
        setName={setName}
        kind={kind}
        setKind={setKind}
        busy={busy}
        onAdd={() => void addVendor()}
      />

      <VendorList vendors={vendors} selected={selected} onSelect={setSelected} />

      {current !== null && (
        <VendorRecordCard
          current={current}
          history={history}
          orders={orders}
          qc={qc}
          setQc={setQc}
          busy={busy}
          onRecordQc={() => void recordQc()}
          go={go}
        />
      )}
      {dialog}
    </div>
  );
}
