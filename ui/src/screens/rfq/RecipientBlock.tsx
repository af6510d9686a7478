// One recipient of the open packet: its status and dispatch, what the user
// records of it (outcome, quote, order) and the job chat with a service vendor.
import { formatMoney } from "../../api/money";
import { OUTCOMES, dispatchActions, dispatchLine, mismatchText, quoteLine } from "./rfqModel";
import { ORDER_KINDS } from "../../shell/productionOrders";
import { JobChat } from "./JobChat";
import type { BlockProps } from "./recipientBlockProps";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

export function RecipientBlock(props: BlockProps) {
  const {
    recipient,
    currency,
    service,
    busy,
    outcome,
    onOutcome,
    onRecord,
    quote,
    onQuote,
    onRecordQuote,
  } = props;
  const line = dispatchLine(recipient.dispatch);
  const actions = dispatchActions(recipient.dispatch);
  const name = recipient.vendor_name_snapshot;
  return (
    <div className="rfq-recipient" data-testid="rfq-recipient">
      <div>
        <b>{name}</b>
        {recipient.vendor_kind_snapshot ? ` · ${recipient.vendor_kind_snapshot}` : ""} · status{" "}
        <b>{recipient.status}</b> · fee {formatMoney(recipient.fee_minor, currency)}
        {recipient.sent_at ? ` · sent ${recipient.sent_at}` : ""}
        {recipient.error ? ` · ⚠ ${recipient.error}` : ""}
      </div>
      <div className="hint">
        {service
          ? "Service vendor — this send dispatches live to the vendor's workspace on the licence service."
          : "Local vendor — this send records that you handed them the exported packet PDF."}
      </div>
      {line && <div className="hint">{line}</div>}
      {props.canApprove && (actions.retry || actions.abandon) && (
        <div className="row">
          {actions.retry && (
            <button type="button" className="btn small" disabled={busy} onClick={props.onRetry}>
              Retry dispatch
            </button>
          )}
          <button
            type="button"
            className="btn ghost small"
            disabled={busy}
            onClick={props.onAbandon}
          >
            Abandon dispatch
          </button>
        </div>
      )}
      {!recipient.external_job_id && recipient.status !== "draft" && (
        <div className="row">
          <div className="field">
            <label htmlFor={`rfq-outcome-${recipient.id}`}>Record outcome</label>
            <ChoiceSelect
              id={`rfq-outcome-${recipient.id}`}
              value={outcome}
              onChange={onOutcome}
              choices={OUTCOMES}
            />
          </div>
          <button type="button" className="btn small" disabled={busy} onClick={onRecord}>
            Record
          </button>
        </div>
      )}
      {(recipient.quotes ?? []).map((q) => {
        const mismatch = mismatchText(q, currency);
        return (
          <div key={q.id} data-testid="rfq-quote">
            {quoteLine(q, currency)}
            {mismatch && <span className="error inline">{mismatch}</span>}
          </div>
        );
      })}
      {recipient.status === "accepted" && (
        <div className="row">
          {props.packetType === "sample_and_bulk" && (
            <div className="field">
              <label htmlFor={`rfq-order-kind-${recipient.id}`}>Order kind</label>
              <ChoiceSelect
                id={`rfq-order-kind-${recipient.id}`}
                value={props.orderKind}
                onChange={props.onOrderKind}
                choices={ORDER_KINDS}
              />
            </div>
          )}
          <button type="button" className="btn olive small" disabled={busy} onClick={props.onOrder}>
            Create production order
          </button>
          <span className="hint">
            Places the order in the Production module with the accepted quote frozen as the agreed
            figure.
          </span>
        </div>
      )}
      {!recipient.external_job_id && (
        <div className="row rfq-quote">
          <label className="field">
            <span>Quote /pc</span>
            <input
              aria-label={`Quote /pc for ${name}`}
              inputMode="decimal"
              value={quote.unit_cost}
              onChange={(e) => onQuote({ unit_cost: e.target.value })}
            />
          </label>
          <label className="field">
            <span>Lead days</span>
            <NumberBox
              aria-label={`Lead days for ${name}`}
              min={0}
              value={quote.lead_days}
              onText={(lead_days) => onQuote({ lead_days })}
            />
          </label>
          <label className="field">
            <span>MOQ</span>
            <NumberBox
              aria-label={`MOQ for ${name}`}
              min={0}
              value={quote.moq}
              onText={(moq) => onQuote({ moq })}
            />
          </label>
          <label className="field">
            <span>Quote note</span>
            <input
              aria-label={`Quote note for ${name}`}
              value={quote.note}
              onChange={(e) => onQuote({ note: e.target.value })}
            />
          </label>
          <button type="button" className="btn small" disabled={busy} onClick={onRecordQuote}>
            Record quote
          </button>
        </div>
      )}
      {recipient.external_job_id && <JobChat {...props} />}
    </div>
  );
}
