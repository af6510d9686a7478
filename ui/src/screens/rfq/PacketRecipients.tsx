// The open packet's recipients: adding a vendor while unsent, then a block per
// recipient with what is recorded of it.
import { isServiceRecipient, type PacketView, type VendorChoice } from "./rfqModel";
import { RecipientBlock } from "./RecipientBlock";
import type { PacketActions } from "./usePacketActions";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  view: PacketView;
  vendors: VendorChoice[];
  canEdit: boolean;
  canApprove: boolean;
  busy: boolean;
  actions: PacketActions;
}

export function PacketRecipients({ view, vendors, canEdit, canApprove, busy, actions }: Props) {
  const { outcomes, quotes, threads, drafts, orderKinds, vendorToAdd, setVendorToAdd } = actions;
  const { addRecipient, recordOutcome, recordQuote, retry, abandon } = actions;
  const { placeOrder, toggleThread, postMessage } = actions;
  return (
    <>
      <h4>Recipients</h4>
      {canEdit && view.status !== "sent" && (
        <div className="row">
          <div className="field">
            <label htmlFor="rfq-vendor">Vendor</label>
            <ChoiceSelect
              id="rfq-vendor"
              value={vendorToAdd}
              onChange={setVendorToAdd}
              choices={vendors.map((vendor) => [
                String(vendor.id),
                `${vendor.name}${vendor.kind ? ` — ${vendor.kind}` : ""}`,
              ])}
            >
              <option value="">Choose a vendor…</option>
            </ChoiceSelect>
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
    </>
  );
}
