// One sales order: its lines by size, totals and refunds, the moves its
// state allows, the payment state, the invoice PDF and its returns. One view
// per order: when its state, payment or refunds change, the last invoice is
// forgotten and its returns read again, while what is typed stays — the
// return quantities and form until a return is recorded, the payment choice
// until the payment itself changes.
import * as salesApi from "../../api/sales";
import type { Invoice, SalesOrder } from "../../api/sales";
import { useState } from "react";
import { InputField, SelectField, TableHead } from "../../shell/fields";
import { useAsk } from "../../shell/ConfirmDialog";
import {
  afterYes,
  cancelSalesOrderQuestion,
  replaceInvoiceQuestion,
} from "../../shell/confirmations";
import { messageOf, saveCopy } from "../../shell/files";
import { formatMoney } from "../../api/money";
import { SaveCopyButtons } from "../../shell/SaveCopyButtons";
import { orElse, useHolds, useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import { BRAND_NAME_KEY, readText, writeText } from "../../shell/storage";
import type { SalesTabState } from "./tabState";
import {
  PAY_STATES,
  RETURN_CONDITIONS,
  customerLine,
  emptyReturnDraft,
  invoiceFileName,
  orderMoves,
  orderState,
  returnBody,
  returnKey,
  returnSuccess,
  returnSummary,
  returnsPossible,
  salesStatusLabel,
  type OrderMove,
  type ReturnDraft,
} from "./salesModel";
import { NumberBox } from "../../shell/numberBox";

const MOVES: Record<OrderMove["move"], typeof salesApi.confirmSalesOrder> = {
  confirm: salesApi.confirmSalesOrder,
  ship: salesApi.shipSalesOrder,
  deliver: salesApi.deliverSalesOrder,
  cancel: salesApi.cancelSalesOrder,
};

interface Props {
  order: SalesOrder;
  tabState: SalesTabState;
  reload: () => Promise<void>;
}

export function SalesOrderView({ order, tabState, reload }: Props) {
  const { busy, act, actor } = tabState;
  const [payState, setPayState] = useState(order.pay_state);
  const [invoice, setInvoice] = useState<Invoice | null>(null);
  // The order's stored state as last seen (a return without a refund moves
  // only its pieces): a change forgets the invoice, and a new payment state
  // becomes the choice. Adjusting state while rendering: React renders again
  // before showing it.
  const stored = orderState(order);
  const [seen, setSeen] = useState({ stored, paid: order.pay_state });
  if (seen.stored !== stored) {
    setSeen({ stored, paid: order.pay_state });
    setInvoice(null);
    if (seen.paid !== order.pay_state) setPayState(order.pay_state);
  }
  const [brand, setBrand] = useState(() => readText(BRAND_NAME_KEY) ?? "");
  const [quantities, setQuantities] = useState<Record<string, string>>({});
  const [returnDraft, setReturnDraft] = useState<ReturnDraft>(emptyReturnDraft);
  useHolds(tabState, [order.id, payState, brand, quantities, returnDraft]);
  const returns = listOf(
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a changed order may have new returns
    useRead(() => orElse(() => salesApi.salesReturns(order.id), null), [order.id, stored]).data ??
      null,
    "returns",
  );
  const canReturn = returnsPossible(order.status);
  const cancelled = order.status === "cancelled";
  const [dialog, ask] = useAsk();

  const makeInvoice = async () => {
    tabState.setError(null);
    // Making the invoice again replaces the order's invoice file: asked first.
    const existing = invoice?.file_name ?? order.invoice_file_name;
    if (existing && !(await ask(replaceInvoiceQuestion(existing)))) return;
    // Through the screen's action, so a busy workspace offers "Try again".
    await act(
      async () => {
        const reply = (await salesApi.salesInvoice(order.id, brand)).invoice;
        setInvoice(reply);
        return { reply, saved: await saveCopy(reply.path, invoiceFileName(reply.path)) };
      },
      ({ reply, saved }) => {
        if ("savedPath" in saved) return `Invoice saved to ${saved.savedPath}`;
        if ("cancelled" in saved)
          return "Invoice created — save cancelled; use Save a copy… below when ready.";
        return `Invoice saved: ${reply.path}`;
      },
    );
  };

  // A cancellation cannot be undone and may put pieces back into stock: asked first.
  const moveOrder = (move: OrderMove) => {
    const send = () => act(() => MOVES[move.move](order.id, actor), move.success, reload);
    if (move.move !== "cancel") return send();
    return afterYes(ask, cancelSalesOrderQuestion(order), send);
  };

  const recordReturn = () => {
    const prices = Object.fromEntries(order.lines.map((line) => [line.id, line.unit_price_minor]));
    let body: ReturnType<typeof returnBody>;
    try {
      body = returnBody(returnDraft, quantities, prices);
    } catch (unread) {
      // A refund that is no amount, or a quantity that is no count: nothing is sent.
      tabState.setError(messageOf(unread));
      return;
    }
    if (body === null) {
      tabState.setError("Enter at least one returned quantity below.");
      return;
    }
    void act(
      () => salesApi.recordSalesReturn(order.id, body, actor),
      returnSuccess(body.condition),
      async () => {
        setQuantities({});
        setReturnDraft(emptyReturnDraft);
        await reload();
      },
    );
  };

  return (
    <div className="card sales-order-view" data-testid="sales-order-view">
      {dialog}
      <h3>
        {order.order_no} — {salesStatusLabel(order.status)}
      </h3>
      <div className="hint">{customerLine(order)}</div>

      <table className="lab-table sales-lines">
        <TableHead
          titles={[
            ...["Style", "Colourway", "Size", "Qty", "Returned", "Unit price", "Line total"],
            ...(canReturn ? ["Return qty"] : []),
          ]}
        />
        <tbody>
          {order.lines.flatMap((line) => {
            const style = `${line.style_code ?? ""} — ${line.style_name ?? ""}`;
            if (line.size_unspecified) {
              return [
                <tr key={line.id}>
                  <td>{style}</td>
                  <td>{line.colourway}</td>
                  <td colSpan={3}>{line.stock_note}</td>
                  <td>{formatMoney(line.unit_price_minor, "BDT")}</td>
                  <td>{formatMoney(line.line_total_minor, "BDT")}</td>
                  {canReturn && <td>—</td>}
                </tr>,
              ];
            }
            return (line.sizes ?? []).map((size) => {
              const key = returnKey(line.id, size.size_label);
              return (
                <tr key={key}>
                  <td>{style}</td>
                  <td>{line.colourway}</td>
                  <td>{size.size_label}</td>
                  <td>{size.qty}</td>
                  <td>{size.returned_qty ?? 0}</td>
                  <td>{formatMoney(line.unit_price_minor, "BDT")}</td>
                  <td>{formatMoney(line.unit_price_minor * size.qty, "BDT")}</td>
                  {canReturn && (
                    <td>
                      <NumberBox
                        min={0}
                        aria-label={`Return qty ${line.colourway} ${size.size_label}`}
                        value={quantities[key] ?? ""}
                        onText={(typed) => setQuantities({ ...quantities, [key]: typed })}
                      />
                    </td>
                  )}
                </tr>
              );
            });
          })}
        </tbody>
      </table>

      <p className="sales-totals">
        <strong>Total:</strong> {formatMoney(order.total_minor, "BDT")}
        {order.refunded_minor > 0 && (
          <>
            {" · "}
            <strong>Refunded:</strong> {formatMoney(order.refunded_minor, "BDT")}
            {" · "}
            <strong>Net:</strong> {formatMoney(order.total_minor - order.refunded_minor, "BDT")}
          </>
        )}
      </p>

      <div className="actions order-moves">
        {orderMoves(order.status).map((move) => (
          <button
            key={move.move}
            className={move.move === "cancel" ? "btn small ghost" : "btn small"}
            disabled={busy}
            onClick={() => void moveOrder(move)}
          >
            {move.label}
          </button>
        ))}
      </div>

      <div className="row3">
        <SelectField
          id="sales-pay-state"
          label="Payment state"
          value={payState}
          onChange={setPayState}
          choices={PAY_STATES}
        />
        <button
          className="btn small"
          disabled={busy || payState === order.pay_state || cancelled}
          onClick={() =>
            void act(
              () => salesApi.setSalesOrderPay(order.id, { pay_state: payState }, actor),
              "Payment state updated.",
              reload,
            )
          }
        >
          Set payment
        </button>
      </div>

      <div className="row3">
        <InputField
          id="sales-brand"
          label="Brand name on the invoice"
          value={brand}
          onChange={(value) => {
            setBrand(value);
            writeText(BRAND_NAME_KEY, value);
          }}
        />
        <button
          className="btn small"
          disabled={busy || cancelled}
          onClick={() => void makeInvoice()}
        >
          Make invoice PDF
        </button>
      </div>
      {invoice && (
        <p className="hint">
          Invoice {invoice.order_no} saved at {invoice.path} ({invoice.bytes} bytes).{" "}
          <SaveCopyButtons path={invoice.path} openable />
        </p>
      )}

      {canReturn && (
        <div className="sales-return">
          <h4>Record a return</h4>
          <div className="row3">
            <SelectField
              id="sales-return-condition"
              label="Condition"
              value={returnDraft.condition}
              onChange={(value) => setReturnDraft({ ...returnDraft, condition: value })}
              choices={RETURN_CONDITIONS}
            />
            <InputField
              id="sales-return-refund"
              label="Refund (taka, blank = full value of the pieces)"
              type="money"
              value={returnDraft.refund}
              onChange={(value) => setReturnDraft({ ...returnDraft, refund: value })}
            />
            <InputField
              id="sales-return-reason"
              label="Reason"
              value={returnDraft.reason}
              onChange={(value) => setReturnDraft({ ...returnDraft, reason: value })}
            />
          </div>
          <div className="actions">
            <button className="btn small" disabled={busy} onClick={recordReturn}>
              Record return
            </button>
          </div>
          <p className="hint">
            Enter the returned quantities in the table above, one size at a time. Resellable and
            damaged pieces are separate returns.
          </p>
        </div>
      )}

      {returns.length > 0 && (
        <>
          <h4>Returns on this order</h4>
          <table className="lab-table sales-returns">
            <TableHead titles={["When", "Condition", "Pieces", "Refund", "Reason"]} />
            <tbody>
              {returns.map((entry) => {
                const summary = returnSummary(entry);
                return (
                  <tr key={entry.id}>
                    <td>{entry.created_at}</td>
                    <td>{summary.condition}</td>
                    <td>{summary.pieces}</td>
                    <td>{formatMoney(entry.refund_minor, "BDT")}</td>
                    <td>{entry.reason || "—"}</td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      )}
    </div>
  );
}
