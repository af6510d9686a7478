// The open pack's requests for quotation: a packet composed from a frozen
// version, its quantity grid and terms, its PDF, its recipients with their
// outcomes and quotes side by side, the send and the dispatches that follow
// it, and the job chat with a service vendor. The core computes every figure.
import * as costingApi from "../../api/costing";
import * as dispatchApi from "../../api/dispatch";
import * as productionApi from "../../api/production";
import * as rfqApi from "../../api/rfq";
import { useVendors } from "../../shell/lists";
import { useEffect, useEffectEvent, useState } from "react";
import { formatMoney } from "../../shell/money";
import type { PackVersion } from "../../shell/replies";
import { listOf } from "../../shell/seasons";
import {
  PACKET_TYPES,
  blankCompose,
  blankQuote,
  composeBody,
  eligibleRecipients,
  frozenVersionOption,
  isEditablePacket,
  isServiceRecipient,
  lastFrozenId,
  outboxIdFor,
  packetVersionFacts,
  quantitiesBody,
  quoteBody,
  sendMessage,
  syncMessage,
  termsBody,
  type Built,
  type ComposeForm,
  type QuoteForm,
  type Recipient,
  type Thread,
  type VendorChoice,
} from "./rfqModel";
import { attempt, useAction, useRead } from "../../shell/request";
import { usePerRecipient } from "./perRecipient";
import { useOpenPacket } from "./openPacket";
import { QuoteComparison } from "./QuoteComparison";
import { RecipientBlock } from "./RecipientBlock";

interface Props {
  packId: number;
  styleId: number | null;
  versions: PackVersion[];
  actor: number | null;
  canEdit: boolean;
  canApprove: boolean;
}

// A body that was built, else its problem as the failure the wrapper shows.
function bodyOf<T>(built: Built<T>): T {
  if ("problem" in built) throw new Error(built.problem);
  return built.body;
}

export function RfqPacketsPanel({ packId, styleId, versions, actor, canEdit, canApprove }: Props) {
  const {
    packets,
    selected,
    setSelected,
    view,
    grid,
    setGrid,
    terms,
    setTerms,
    readPacket,
    reload,
  } = useOpenPacket(packId);
  const vendors: VendorChoice[] = useVendors().list;
  const sheets =
    useRead(async () => (styleId === null ? null : costingApi.costSheets(styleId)), [styleId]).data
      ?.cost_sheets ?? [];
  const [compose, setCompose] = useState<ComposeForm>(blankCompose);
  const outcomes = usePerRecipient("accepted");
  const quotes = usePerRecipient<QuoteForm>(blankQuote);
  const threads = usePerRecipient<Thread | null>(null);
  const drafts = usePerRecipient("");
  const orderKinds = usePerRecipient("sample");
  const [vendorToAdd, setVendorToAdd] = useState("");
  const [composing, setComposing] = useState(false);
  const { busy, error, setError, run: act } = useAction();
  const [message, setMessage] = useState<string | null>(null);

  // Read again when the Lab reloads the pack: a send from its rows or panels
  // may have composed or sent a packet of this pack.
  const readPackets = useEffectEvent(() => {
    void attempt(reload).then((read) => !read.ok && setError(read.message));
  });
  useEffect(() => readPackets(), [packId, versions]);

  const choose = (id: number) => {
    setSelected(id);
    void attempt(() => readPacket(id)).then((read) => !read.ok && setError(read.message));
  };

  // Every action: busy meanwhile, lines cleared, then the list and the packet read again.
  const run = async (work: () => Promise<string | null | void>, choice?: () => number | null) => {
    setMessage(null);
    await act(async () => {
      const done = await work();
      if (done) setMessage(done);
      await reload(choice?.());
    });
  };

  const versionId = compose.version || lastFrozenId(versions);
  const frozen = versions.filter((version) => version.is_frozen);
  const approvedSheets = sheets.filter((sheet) => sheet.status === "approved");
  const editable = isEditablePacket(view, canEdit);
  const eligible = eligibleRecipients(view);
  const facts = view ? packetVersionFacts(view, versions) : { lifecycle: "", seal: "" };
  let composed: number | null = null;

  const composePacket = async () => {
    setComposing(true);
    await run(
      async () => {
        const made = await rfqApi.createRfqPacket(
          packId,
          bodyOf(composeBody({ ...compose, version: versionId })),
          actor,
        );
        composed = made.id;
        return "Packet composed — quantities were generated and totalled by the core.";
      },
      () => composed,
    );
    setComposing(false);
  };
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

  const setCell = (index: number, key: "ratio" | "quantity", value: string) =>
    setGrid((now) => now.map((row, i) => (i === index ? { ...row, [key]: value } : row)));
  const composeField = (key: keyof ComposeForm) => ({
    value: key === "version" ? versionId : compose[key],
    onChange: (event: { target: { value: string } }) =>
      setCompose((now) => ({ ...now, [key]: event.target.value })),
  });

  return (
    <section className="card lab-section" id="lab-rfq" data-testid="rfq-panel">
      <h3>RFQ packets</h3>
      {error && <p className="error">⚠ {error}</p>}
      {message && <p className="message">{message}</p>}
      <p className="hint">
        A packet is composed from a frozen pack version — sample packets need Issued for Proto or
        later, bulk packets need Approved for Bulk. Quantities follow the production ratio (S–XXL
        2/3/3/2/1, kids 1 each) unless you edit them; the core always computes the totals. Sending
        dispatches service vendors live through the licence service and records the handoff for
        local vendors; vendor answers mirror back here.
      </p>
      {canEdit && (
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
            <input type="number" min={0} placeholder="One ratio set" {...composeField("total")} />
          </label>
          <div className="field">
            <label htmlFor="rfq-sheet">Approved cost sheet</label>
            <select id="rfq-sheet" {...composeField("sheet")}>
              <option value="">None</option>
              {approvedSheets.map((sheet) => (
                <option key={sheet.id} value={String(sheet.id)}>
                  Sheet #{sheet.sheet_no} ·{" "}
                  {formatMoney(sheet.total_cost_per_pc_minor, sheet.currency)}/pc
                </option>
              ))}
            </select>
          </div>
          <label className="field">
            <span>Currency</span>
            <input placeholder="BDT" {...composeField("currency")} />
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
      )}
      {packets.length > 1 && (
        <div className="row cost-switch">
          {packets.map((packet) => (
            <button
              type="button"
              key={packet.id}
              className={`btn ghost small${packet.id === selected ? " selected" : ""}`}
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
          <h4>Quantities</h4>
          <table className="lab-table rfq-grid">
            <thead>
              <tr>
                <th>Colourway</th>
                <th>Size</th>
                <th>Ratio</th>
                <th>Quantity</th>
              </tr>
            </thead>
            <tbody>
              {grid.map((row, i) => (
                <tr key={`${row.colourway_id}:${row.size_label}`}>
                  <td>{row.colourway_name}</td>
                  <td>{row.size_label}</td>
                  <td>
                    {editable ? (
                      <input
                        type="number"
                        min={0}
                        aria-label={`Ratio of ${row.colourway_name} ${row.size_label}`}
                        value={row.ratio}
                        onChange={(e) => setCell(i, "ratio", e.target.value)}
                      />
                    ) : (
                      row.ratio
                    )}
                  </td>
                  <td>
                    {editable ? (
                      <input
                        type="number"
                        min={0}
                        aria-label={`Quantity of ${row.colourway_name} ${row.size_label}`}
                        value={row.quantity}
                        onChange={(e) => setCell(i, "quantity", e.target.value)}
                      />
                    ) : (
                      row.quantity
                    )}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          {editable && (
            <button
              type="button"
              className="btn small"
              disabled={busy}
              onClick={() => void saveQuantities()}
            >
              Save quantities
            </button>
          )}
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
              <button
                type="button"
                className="btn small"
                disabled={busy}
                onClick={() => void saveTerms()}
              >
                Save terms
              </button>
            </div>
          ) : (
            <p>
              {view.terms || "No terms recorded."}
              {view.response_due_date ? ` · Response due ${view.response_due_date}` : ""}
            </p>
          )}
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
          <h4>Recipients</h4>
          {canEdit && view.status !== "sent" && (
            <div className="row">
              <div className="field">
                <label htmlFor="rfq-vendor">Vendor</label>
                <select
                  id="rfq-vendor"
                  value={vendorToAdd}
                  onChange={(e) => setVendorToAdd(e.target.value)}
                >
                  <option value="">Choose a vendor…</option>
                  {vendors.map((vendor) => (
                    <option key={vendor.id} value={String(vendor.id)}>
                      {vendor.name}
                      {vendor.kind ? ` — ${vendor.kind}` : ""}
                    </option>
                  ))}
                </select>
              </div>
              <button
                type="button"
                className="btn small"
                disabled={busy || vendorToAdd === ""}
                onClick={() => void addRecipient()}
              >
                Add recipient
              </button>
            </div>
          )}
          {(view.recipients ?? []).length === 0 && <p className="hint">No recipients yet.</p>}
          {(view.recipients ?? []).map((recipient) => (
            <RecipientBlock
              key={recipient.id}
              recipient={recipient}
              currency={view.currency ?? null}
              service={isServiceRecipient(recipient, vendors)}
              busy={busy}
              outcome={outcomes.of(recipient.id)}
              onOutcome={(status) => outcomes.set(recipient.id, status)}
              onRecord={() => void recordOutcome(recipient)}
              quote={quotes.of(recipient.id)}
              onQuote={(change) => quotes.update(recipient.id, (now) => ({ ...now, ...change }))}
              onRecordQuote={() => void recordQuote(recipient)}
              canApprove={canApprove}
              onRetry={() => void retry(recipient)}
              onAbandon={() => void abandon(recipient)}
              packetType={view.packet_type}
              orderKind={orderKinds.of(recipient.id)}
              onOrderKind={(kind) => orderKinds.set(recipient.id, kind)}
              onOrder={() => void placeOrder(recipient)}
              thread={threads.of(recipient.id)}
              onThread={() => void toggleThread(recipient)}
              draft={drafts.of(recipient.id)}
              onDraft={(text) => drafts.set(recipient.id, text)}
              onPost={() => void postMessage(recipient)}
            />
          ))}
          <QuoteComparison view={view} />
          <h4>Send</h4>
          {canApprove ? (
            <button
              type="button"
              className="btn olive"
              disabled={busy || !view.pdf_asset_id || eligible.length === 0}
              onClick={() => void send()}
            >
              Send to {eligible.length} recipient(s)
            </button>
          ) : (
            <p className="hint">
              Sending a packet is CEO / Project Manager work — your role can compose and export, but
              not send.
            </p>
          )}{" "}
          <button
            type="button"
            className="btn ghost small"
            disabled={busy}
            onClick={() => void sync()}
          >
            Sync now
          </button>
          <p className="hint">
            Service vendors are dispatched live: the job and the exported packet PDF go to the
            vendor&apos;s workspace on the licence service, and the recipient is only marked sent
            once the service confirms both. Offline, the send stays queued — never marked sent.
            Local vendors: the send records that you handed them the exported packet PDF. Fees
            freeze from the vendor record at send time.
          </p>
          {(view.events ?? []).length > 0 && (
            <>
              <h4>Record</h4>
              {(view.events ?? []).map((event) => (
                <div className="hint" key={event.id}>
                  {event.created_at} · {event.event_type} · {event.status}
                </div>
              ))}
            </>
          )}
        </div>
      )}
    </section>
  );
}
