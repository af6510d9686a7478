// Vendors: local records and the service's approved directory, one vendor's
// record card with its published fees and QC history, and the QC form. The
// blacklist is the core's call; this screen only shows it.
import * as vendorsApi from "../../api/vendors";
import { useEffect, useState } from "react";
import { useVendors } from "../../shell/lists";
import { useAction } from "../../shell/request";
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
  const [status, setStatus] = useState("");
  // A failed read keeps the list shown.
  const error = vendorsRead.error === null ? "" : `⚠ ${vendorsRead.error}`;
  const { busy, run } = useAction();
  const { busy: syncing, run: runSync } = useAction();

  // Each list read keeps the selection while it is listed.
  useEffect(() => setSelected((now) => settleSelection(vendors, now)), [vendors]);

  const { historyRead, history, orders } = useVendorRecord(selected);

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
    </div>
  );
}
