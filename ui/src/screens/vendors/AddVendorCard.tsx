// A local vendor added by name and kind.
import { VENDOR_KINDS } from "./vendorsModel";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  name: string;
  setName: (name: string) => void;
  kind: string;
  setKind: (kind: string) => void;
  busy: boolean;
  onAdd: () => void;
}

export function AddVendorCard({ name, setName, kind, setKind, busy, onAdd }: Props) {
  return (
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
          <ChoiceSelect id="vendor-kind" value={kind} onChange={setKind} choices={VENDOR_KINDS} />
        </div>
        <button className="btn" disabled={busy || name.trim() === ""} onClick={() => void onAdd()}>
          Add local vendor
        </button>
      </div>
      <p className="hint">
        Local vendors live on this PC only. Vendors on the service programme arrive through the sync
        above — the desktop never applies or approves on a vendor's behalf.
      </p>
    </div>
  );
}
