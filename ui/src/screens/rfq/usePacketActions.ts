// The actions on the open RFQ packet: its quantities, terms and PDF, its
// recipients with what is recorded of each, the send, the dispatches that
// follow it and the job chat; with the values entered for each recipient.
import { useState } from "react";
import * as dispatchApi from "../../api/dispatch";
import * as productionApi from "../../api/production";
import * as rfqApi from "../../api/rfq";
import { attempt } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import type { GridCopy } from "./openPacket";
import type { PacketRun } from "./packetRun";
import { usePerRecipient } from "./perRecipient";
import {
  blankQuote,
  bodyOf,
  outboxIdFor,
  quantitiesBody,
  quoteBody,
  sendMessage,
  syncMessage,
  termsBody,
  type PacketView,
  type QuoteForm,
  type Recipient,
  type Thread,
} from "./rfqModel";

interface Inputs {
  view: PacketView | null;
  grid: GridCopy[];
  terms: { terms: string; notes: string; due: string };
  eligible: Recipient[];
  actor: number | null;
  run: PacketRun;
  readPacket: (id: number | null) => Promise<void>;
  setError: (message: string | null) => void;
}

export function usePacketActions({
  view,
  grid,
  terms,
  eligible,
  actor,
  run,
  readPacket,
  setError,
}: Inputs) {
  const outcomes = usePerRecipient("accepted");
  const quotes = usePerRecipient<QuoteForm>(blankQuote);
  const threads = usePerRecipient<Thread | null>(null);
  const drafts = usePerRecipient("");
  const orderKinds = usePerRecipient("sample");
  const [vendorToAdd, setVendorToAdd] = useState("");

  const saveQuantities = () =>
    run(async () => {
      await rfqApi.updateRfqPacket(view!.id, bodyOf(quantitiesBody(grid)), actor);
      return "Quantities saved — the core re-totalled the packet.";
    });
  const saveTerms = () =>
    run(async () => {
      await rfqApi.updateRfqPacket(view!.id, termsBody(terms.terms, terms.notes, terms.due), actor);
      return "Terms saved — the packet fingerprint now covers the new terms.";
    });
  const addRecipient = () =>
    run(async () => {
      await rfqApi.addRfqRecipients(view!.id, { vendor_ids: [Number(vendorToAdd)] }, actor);
      setVendorToAdd("");
      return "Recipient added — the fee freezes from the vendor record when you record the send.";
    });
  const exportPdf = (commercial: boolean) =>
    run(async () => {
      const reply = await rfqApi.exportRfqPdf(view!.id, { commercial }, actor);
      if (!reply?.export) return null;
      return `Packet PDF exported (${reply.export.watermarked ? "watermarked" : "commercial"}) — ${reply.export.path ?? ""}`;
    });
  const send = () =>
    run(async () => {
      const reply = await rfqApi.sendRfq(
        view!.id,
        { recipient_ids: eligible.map((r) => r.id) },
        actor,
      );
      return reply?.dispatch ? sendMessage(reply.dispatch) : null;
    });
  const recordOutcome = (recipient: Recipient) =>
    run(async () => {
      await rfqApi.setRfqRecipientStatus(
        recipient.id,
        { status: outcomes.of(recipient.id) },
        actor,
      );
    });
  const recordQuote = (recipient: Recipient) =>
    run(async () => {
      await rfqApi.addRfqQuote(recipient.id, bodyOf(quoteBody(quotes.of(recipient.id))), actor);
    });
  const sync = () =>
    run(async () => {
      const reply = await dispatchApi.syncDispatch();
      return syncMessage(reply?.dispatch);
    });
  const retry = (recipient: Recipient) =>
    run(async () => {
      await rfqApi.sendRfq(view!.id, { recipient_ids: [recipient.id] }, actor);
      return "Retry queued — the dispatch uses the same service reference, so no duplicate job is created.";
    });
  const abandon = (recipient: Recipient) =>
    run(async () => {
      const rows = listOf(await dispatchApi.dispatchOutbox(), "outbox");
      const outboxId = outboxIdFor(recipient, rows);
      if (outboxId === null)
        throw new Error(`No dispatch of ${recipient.vendor_name_snapshot} is in the outbox.`);
      await dispatchApi.abandonDispatch(outboxId, actor);
      return "Dispatch abandoned — the recipient is back to draft.";
    });
  const placeOrder = (recipient: Recipient) =>
    run(async () => {
      const body: { rfq_recipient_id: number; kind?: string } = {
        rfq_recipient_id: recipient.id,
      };
      if (view!.packet_type === "sample_and_bulk") body.kind = orderKinds.of(recipient.id);
      await productionApi.createProductionOrder(body, actor);
      return `Production order placed for ${recipient.vendor_name_snapshot} ✓ — the accepted quote is frozen as its agreed figure. See it in the Production module.`;
    });
  // Opening reads the thread, then the packet (the read mirrors the vendor's status and quotes).
  const toggleThread = async (recipient: Recipient) => {
    if (threads.of(recipient.id)) {
      threads.drop(recipient.id);
      return;
    }
    setError(null);
    const opened = await attempt(async () => {
      const thread = await rfqApi.rfqThread(view!.id, recipient.id);
      threads.set(recipient.id, thread);
      await readPacket(view!.id);
    });
    if (!opened.ok) setError(opened.message);
  };
  const postMessage = (recipient: Recipient) =>
    run(async () => {
      await rfqApi.postRfqThread(view!.id, recipient.id, { body: drafts.of(recipient.id) }, actor);
      drafts.set(recipient.id, "");
      const thread = await rfqApi.rfqThread(view!.id, recipient.id);
      threads.set(recipient.id, thread);
    });

  return {
    outcomes,
    quotes,
    threads,
    drafts,
    orderKinds,
    vendorToAdd,
    setVendorToAdd,
    saveQuantities,
    saveTerms,
    addRecipient,
    exportPdf,
    send,
    recordOutcome,
    recordQuote,
    sync,
    retry,
    abandon,
    placeOrder,
    toggleThread,
    postMessage,
  };
}

export type PacketActions = ReturnType<typeof usePacketActions>;
