// One vendor's record card: its facts and published fees, its QC history and
// form, its production orders, and where an RFQ packet takes it.
import type { ProductionOrderRow } from "../../api/production";
import type { Vendor, VendorQcHistory } from "../../api/replies";
import { VendorOrders } from "./VendorOrders";
import { VendorQcSection } from "./VendorQcSection";
import { recordFees, recordLine, type QcForm } from "./vendorsModel";

interface Props {
  current: Vendor;
  history: VendorQcHistory;
  orders: ProductionOrderRow[];
  qc: QcForm;
  setQc: (qc: QcForm) => void;
  busy: boolean;
  onRecordQc: () => void;
  go?: (id: string) => void;
}

export function VendorRecordCard(props: Props) {
  const { current, history, orders, qc, setQc, busy, onRecordQc, go } = props;
  return (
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

      <VendorQcSection history={history} qc={qc} setQc={setQc} busy={busy} onRecord={onRecordQc} />

      <VendorOrders orders={orders} go={go} />
      <div className="actions">
        <button className="btn ghost" onClick={() => go?.("tech-pack-lab")}>
          Use in an RFQ packet →
        </button>
      </div>
      <p className="hint">
        Recipients are added from a packet's RFQ panel in the Tech Pack Lab — pick {current.name}{" "}
        there.
      </p>
    </div>
  );
}
