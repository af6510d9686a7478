// The open pack's requests for quotation: a packet composed from a frozen
// version, its quantity grid and terms, its PDF, its recipients with their
// outcomes and quotes side by side, the send and the dispatches that follow
// it, and the job chat with a service vendor. The core computes every figure.
import * as costingApi from "../../api/costing";
import { useVendors } from "../../shell/lists";
import { useEffect, useEffectEvent } from "react";
import type { RfqPacketsPanelProps } from "../../shell/hostedPanels";
import {
  eligibleRecipients,
  isEditablePacket,
  packetVersionFacts,
  type VendorChoice,
} from "./rfqModel";
import { attempt, useHolds, useRead } from "../../shell/request";
import { AnswerLine } from "../../shell/screenAction";
import { useOpenPacket } from "./openPacket";
import { usePacketRun } from "./packetRun";
import { useComposePacket } from "./useComposePacket";
import { usePacketActions } from "./usePacketActions";
import { RfqComposeForm } from "./RfqComposeForm";
import { RfqPacketView } from "./RfqPacketView";

export function RfqPacketsPanel({
  packId,
  styleId,
  versions,
  actor,
  canEdit,
  canApprove,
}: RfqPacketsPanelProps) {
  const open = useOpenPacket(packId);
  const view = open.view;
  const vendors: VendorChoice[] = useVendors().list;
  const sheets =
    useRead(async () => (styleId === null ? null : costingApi.costSheets(styleId)), [styleId]).data
      ?.cost_sheets ?? [];
  const { action, busy, error, setError, message, run } = usePacketRun(open.reload);
  const approvedSheets = sheets.filter((sheet) => sheet.status === "approved");
  const compose = useComposePacket(packId, versions, approvedSheets, actor, run);
  const eligible = eligibleRecipients(view);
  const actions = usePacketActions({ ...open, eligible, actor, run, setError });
  // What the panel's actions send: once any of it changes, or another packet
  // is shown, a Try again for what it held before is withdrawn.
  useHolds(action, [
    packId,
    open.selected,
    compose.sent,
    open.grid,
    open.terms,
    actions.vendorToAdd,
    actions.outcomes.values,
    actions.quotes.values,
    actions.drafts.values,
    actions.orderKinds.values,
  ]);

  // Read again when the Lab reloads the pack: a send from its rows or panels
  // may have composed or sent a packet of this pack.
  const readPackets = useEffectEvent(() => {
    void attempt(open.reload).then((read) => !read.ok && setError(read.message));
  });
  useEffect(() => readPackets(), [packId, versions]);

  const choose = (id: number) => {
    open.setSelected(id);
    void attempt(() => open.readPacket(id)).then((read) => !read.ok && setError(read.message));
  };

  const frozen = versions.filter((version) => version.is_frozen);
  const editable = isEditablePacket(view, canEdit);
  const facts = view ? packetVersionFacts(view, versions) : { lifecycle: "", seal: "" };

  return (
    <section className="card lab-section" id="lab-rfq" data-testid="rfq-panel">
      <h3>RFQ packets</h3>
      <AnswerLine
        text={error && `⚠ ${error}`}
        className="error"
        answered={action.answered}
        retry={action.retry}
        busy={busy}
      />
      {message && <p className="message">{message}</p>}
      <p className="hint">
        A packet is composed from a frozen pack version — sample packets need Issued for Proto or
        later, bulk packets need Approved for Bulk. Quantities follow the production ratio (S–XXL
        2/3/3/2/1, kids 1 each) unless you edit them; the core always computes the totals. Sending
        dispatches service vendors live through the licence service and records the handoff for
        local vendors; vendor answers mirror back here.
      </p>
      {canEdit && (
        <RfqComposeForm
          frozen={frozen}
          approvedSheets={approvedSheets}
          busy={busy}
          compose={compose}
        />
      )}
      {open.packets.length > 1 && (
        <div className="row cost-switch">
          {open.packets.map((packet) => (
            <button
              type="button"
              key={packet.id}
              className={`btn ghost small${packet.id === open.selected ? " selected" : ""}`}
              onClick={() => choose(packet.id)}
            >
              {packet.packet_no} · {packet.packet_type} · {packet.status} ·{" "}
              {packet.quantity_total ?? 0} pcs
            </button>
          ))}
        </div>
      )}
      {!view ? (
        <p className="hint">
          No RFQ packet yet — freeze a pack version at the right lifecycle stage, then compose the
          packet a vendor will price against.
        </p>
      ) : (
        <RfqPacketView
          view={view}
          facts={facts}
          grid={open.grid}
          setGrid={open.setGrid}
          terms={open.terms}
          setTerms={open.setTerms}
          vendors={vendors}
          eligible={eligible}
          editable={editable}
          canEdit={canEdit}
          canApprove={canApprove}
          busy={busy}
          actions={actions}
        />
      )}
    </section>
  );
}
