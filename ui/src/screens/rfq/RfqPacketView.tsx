// The open RFQ packet: its facts, quantities, terms, PDF, recipients and send.
import type { Dispatch, SetStateAction } from "react";
import { formatMoney } from "../../api/money";
import type { GridCopy } from "./openPacket";
import { PacketQuantities } from "./PacketQuantities";
import { PacketRecipients } from "./PacketRecipients";
import { PacketSend } from "./PacketSend";
import { PacketTerms, type TermsCopy } from "./PacketTerms";
import { QuoteComparison } from "./QuoteComparison";
import type { PacketView, Recipient, VendorChoice } from "./rfqModel";
import type { PacketActions } from "./usePacketActions";

interface Props {
  view: PacketView;
  facts: { lifecycle: string; seal: string };
  grid: GridCopy[];
  setGrid: Dispatch<SetStateAction<GridCopy[]>>;
  terms: TermsCopy;
  setTerms: Dispatch<SetStateAction<TermsCopy>>;
  vendors: VendorChoice[];
  eligible: Recipient[];
  editable: boolean;
  canEdit: boolean;
  canApprove: boolean;
  busy: boolean;
  actions: PacketActions;
}

export function RfqPacketView(props: Props) {
  const { view, facts, grid, setGrid, terms, setTerms, vendors, eligible } = props;
  const { editable, canEdit, canApprove, busy, actions } = props;
  const { saveQuantities, saveTerms, exportPdf, send, sync } = actions;
  return (
    <div className="rfq-packet" data-testid="rfq-packet">
      <p>
        <b>{view.packet_no}</b> · {view.packet_type} · from {view.version_label}
        {facts.lifecycle ? ` (${facts.lifecycle})` : ""} · status <b>{view.status}</b> · total{" "}
        <b>{view.quantity_total ?? 0}</b> pcs · {view.currency}
        {view.cost_sheet
          ? ` · cost sheet #${view.cost_sheet.sheet_no} (${view.cost_sheet.status}, ` +
            `${formatMoney(view.cost_sheet.total_cost_per_pc_minor, view.cost_sheet.currency ?? view.currency)}/pc)`
          : ""}
      </p>
      <p className="hint">
        Packet fingerprint {(view.snapshot_hash ?? "").slice(0, 12)}…
        {facts.seal ? ` · pack snapshot ${facts.seal.slice(0, 12)}…` : ""}
      </p>
      <PacketQuantities
        grid={grid}
        setGrid={setGrid}
        editable={editable}
        busy={busy}
        onSave={() => void saveQuantities()}
      />
      <PacketTerms
        view={view}
        terms={terms}
        setTerms={setTerms}
        editable={editable}
        busy={busy}
        onSave={() => void saveTerms()}
      />
      <h4>Packet PDF</h4>
      <div className="row">
        <button
          type="button"
          className="btn ghost small"
          disabled={busy}
          onClick={() => void exportPdf(false)}
        >
          Export watermarked PDF
        </button>
        <button
          type="button"
          className="btn ghost small"
          disabled={busy}
          onClick={() => void exportPdf(true)}
        >
          Export commercial PDF
        </button>
      </div>
      <p className="hint">
        {view.pdf_asset_id
          ? "A packet PDF has been exported — sending is unlocked."
          : "Export the packet PDF before recording a send."}
      </p>
      <PacketRecipients
        view={view}
        vendors={vendors}
        canEdit={canEdit}
        canApprove={canApprove}
        busy={busy}
        actions={actions}
      />
      <QuoteComparison view={view} />
      <PacketSend
        view={view}
        eligible={eligible}
        canApprove={canApprove}
        busy={busy}
        onSend={() => void send()}
        onSync={() => void sync()}
      />
    </div>
  );
}
