// The chosen vendor's QC history and the form that records a check.
import type { VendorQcHistory } from "../../api/replies";
import type { QcForm } from "./vendorsModel";

interface Props {
  history: VendorQcHistory;
  qc: QcForm;
  setQc: (qc: QcForm) => void;
  busy: boolean;
  onRecord: () => void;
}

export function VendorQcSection({ history, qc, setQc, busy, onRecord }: Props) {
  return (
    <>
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
      <button className="btn" disabled={busy} onClick={() => void onRecord()}>
        Record QC check
      </button>
      <p className="hint">
        A second recorded fail blacklists the vendor in the core — the flag is the core's call, not
        this screen's.
      </p>
    </>
  );
}
