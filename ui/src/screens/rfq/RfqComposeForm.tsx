// The form that composes an RFQ packet from a frozen pack version.
import { formatMoney } from "../../api/money";
import type { CostSheet, PackVersion } from "../../api/replies";
import { PACKET_TYPES, frozenVersionOption } from "./rfqModel";
import type { ComposePacket } from "./useComposePacket";
import { NumberBox } from "../../shell/numberBox";

interface Props {
  frozen: PackVersion[];
  approvedSheets: CostSheet[];
  busy: boolean;
  compose: ComposePacket;
}

export function RfqComposeForm({ frozen, approvedSheets, busy, compose }: Props) {
  const { versionId, composing, composePacket, composeField, composeBox } = compose;
  return (
    <div className="rfq-compose">
      <div className="field">
        <label htmlFor="rfq-version">Frozen pack version</label>
        <select id="rfq-version" {...composeField("version")}>
          <option value="">Choose a frozen version…</option>
          {frozen.map((version) => (
            <option key={version.id} value={String(version.id)}>
              {frozenVersionOption(version)}
            </option>
          ))}
        </select>
      </div>
      <div className="field">
        <label htmlFor="rfq-type">Packet type</label>
        <select id="rfq-type" {...composeField("type")}>
          {PACKET_TYPES.map(([value, label]) => (
            <option key={value} value={value}>
              {label}
            </option>
          ))}
        </select>
      </div>
      <label className="field">
        <span>Total quantity</span>
        <NumberBox min={0} placeholder="One ratio set" {...composeBox("total")} />
      </label>
      <div className="field">
        <label htmlFor="rfq-sheet">Approved cost sheet</label>
        <select id="rfq-sheet" {...composeField("sheet")}>
          <option value="">None</option>
          {approvedSheets.map((sheet) => (
            <option key={sheet.id} value={String(sheet.id)}>
              Sheet #{sheet.sheet_no} · {formatMoney(sheet.total_cost_per_pc_minor, sheet.currency)}
              /pc
            </option>
          ))}
        </select>
      </div>
      <label className="field">
        <span>Currency</span>
        <input {...composeField("currency")} />
      </label>
      <label className="field">
        <span>Terms</span>
        <input {...composeField("terms")} />
      </label>
      <label className="field">
        <span>Notes</span>
        <input {...composeField("notes")} />
      </label>
      <label className="field">
        <span>Response due</span>
        <input type="date" {...composeField("due")} />
      </label>
      <button
        type="button"
        className="btn olive"
        disabled={busy || versionId === ""}
        onClick={() => void composePacket()}
      >
        {composing ? "Composing…" : "Compose packet"}
      </button>
    </div>
  );
}
