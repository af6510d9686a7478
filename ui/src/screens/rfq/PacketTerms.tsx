// The open packet's terms: edited while the packet is editable, else shown.
import type { Dispatch, SetStateAction } from "react";
import type { PacketView } from "./rfqModel";

export interface TermsCopy {
  terms: string;
  notes: string;
  due: string;
}

interface Props {
  view: PacketView;
  terms: TermsCopy;
  setTerms: Dispatch<SetStateAction<TermsCopy>>;
  editable: boolean;
  busy: boolean;
  onSave: () => void;
}

export function PacketTerms({ view, terms, setTerms, editable, busy, onSave }: Props) {
  return (
    <>
      <h4>Terms</h4>
      {editable ? (
        <div className="row3">
          <label className="field">
            <span>Terms</span>
            <input
              aria-label="Packet terms"
              value={terms.terms}
              onChange={(e) => setTerms((now) => ({ ...now, terms: e.target.value }))}
            />
          </label>
          <label className="field">
            <span>Notes</span>
            <input
              aria-label="Packet notes"
              value={terms.notes}
              onChange={(e) => setTerms((now) => ({ ...now, notes: e.target.value }))}
            />
          </label>
          <label className="field">
            <span>Response due</span>
            <input
              type="date"
              aria-label="Packet response due"
              value={terms.due}
              onChange={(e) => setTerms((now) => ({ ...now, due: e.target.value }))}
            />
          </label>
          <button type="button" className="btn small" disabled={busy} onClick={() => void onSave()}>
            Save terms
          </button>
        </div>
      ) : (
        <p>
          {view.terms || "No terms recorded."}
          {view.response_due_date ? ` · Response due ${view.response_due_date}` : ""}
        </p>
      )}
    </>
  );
}
