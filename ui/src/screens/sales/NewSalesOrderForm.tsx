// A new sales order: the customer, channel, payment and courier, and its
// lines — each a style and colourway with its sizes from what is in stock,
// or a count of pieces whose size was not recorded. Recording takes nothing
// out of stock; a refusal keeps everything typed.
import * as salesApi from "../../api/sales";
import { useState } from "react";
import { InputField, SelectField } from "../../shell/fields";
import type { SalesTabState } from "./tabState";
import {
  CHANNELS,
  COURIERS,
  PAY_STATES,
  colourwaysOf,
  emptyOrderDraft,
  newLine,
  newOrderBody,
  sizeRowsFor,
  type LineDraft,
  type OrderDraft,
} from "./salesModel";
import { useHolds } from "../../shell/request";

interface Props {
  tabState: SalesTabState;
  onRecorded: (id: number) => Promise<void>;
}

export function NewSalesOrderForm({ tabState, onRecorded }: Props) {
  const { styles, stock, busy } = tabState;
  const [draft, setDraft] = useState<OrderDraft>(emptyOrderDraft);
  const [lines, setLines] = useState<LineDraft[]>([]);
  useHolds(tabState, [draft, lines]);
  const set = (field: keyof OrderDraft, value: string) => setDraft({ ...draft, [field]: value });
  const setLine = (index: number, line: LineDraft) =>
    setLines(lines.map((old, at) => (at === index ? line : old)));

  const record = () =>
    tabState.act(
      () => salesApi.createSalesOrder(newOrderBody(draft, lines), tabState.actor),
      "Order recorded — it is New, and has taken nothing out of stock. Confirm it when the sale is real.",
      async (reply) => {
        setLines([]);
        setDraft(emptyOrderDraft);
        await onRecorded(reply.sales_order.id);
      },
    );

  return (
    <div className="card new-sales-order">
      <h3>New order</h3>
      <div className="row3">
        <InputField
          id="sales-customer"
          label="Customer name"
          value={draft.customer_name}
          onChange={(v) => set("customer_name", v)}
        />
        <InputField
          id="sales-phone"
          label="Phone"
          value={draft.customer_phone}
          onChange={(v) => set("customer_phone", v)}
        />
        <SelectField
          id="sales-channel"
          label="Channel"
          value={draft.channel}
          onChange={(v) => set("channel", v)}
          choices={CHANNELS}
        />
      </div>
      <div className="row3">
        <SelectField
          id="sales-pay"
          label="Payment"
          value={draft.pay_state}
          onChange={(v) => set("pay_state", v)}
          choices={PAY_STATES}
        />
        <SelectField
          id="sales-courier"
          label="Courier"
          value={draft.courier}
          onChange={(v) => set("courier", v)}
          choices={COURIERS.map((courier) => [courier, courier])}
        >
          <option value="">—</option>
        </SelectField>
        <InputField
          id="sales-consignment"
          label="Consignment id"
          value={draft.consignment_id}
          onChange={(v) => set("consignment_id", v)}
        />
      </div>

      {lines.map((line, index) => {
        const style = styles.find((one) => one.id === line.style_id);
        const sizeRows = sizeRowsFor(line, stock);
        const listId = `sales-line-colourways-${index}`;
        const price = typeof style?.target_price === "number" ? ` ${style.target_price}` : "";
        return (
          <div className="sales-line" key={index} data-testid="sales-line">
            <div className="row3">
              <SelectField
                id={`sales-line-style-${index}`}
                label="Style"
                value={String(line.style_id)}
                onChange={(v) => setLine(index, { ...line, style_id: Number(v), sizes: {} })}
                choices={styles.map((one) => [String(one.id), `${one.code} — ${one.name}`])}
              />
              <InputField
                id={`sales-line-colourway-${index}`}
                label="Colourway"
                list={listId}
                value={line.colourway}
                onChange={(v) => setLine(index, { ...line, colourway: v, sizes: {} })}
              />
              <datalist id={listId}>
                {colourwaysOf(line.style_id, stock).map((name) => (
                  <option key={name} value={name} />
                ))}
              </datalist>
              <InputField
                id={`sales-line-price-${index}`}
                label={`Unit price (taka, blank = Style record${price})`}
                type="money"
                value={line.unit_price}
                onChange={(v) => setLine(index, { ...line, unit_price: v })}
              />
            </div>
            <div className="row">
              <label className="check">
                <input
                  type="checkbox"
                  checked={line.size_unspecified}
                  onChange={(e) => setLine(index, { ...line, size_unspecified: e.target.checked })}
                />{" "}
                Size not recorded
              </label>
              <button
                className="btn small ghost"
                onClick={() => setLines(lines.filter((_, at) => at !== index))}
              >
                Remove line
              </button>
            </div>
            {line.size_unspecified ? (
              <div className="row">
                <InputField
                  id={`sales-line-pieces-${index}`}
                  label="Pieces sold"
                  value={line.pieces}
                  onChange={(v) => setLine(index, { ...line, pieces: v })}
                />
                <span className="hint">
                  — confirms without touching stock; the order is badged “size not recorded”.
                </span>
              </div>
            ) : sizeRows.length === 0 ? (
              <p className="hint">
                No stock rows for this style/colourway yet — sizes come from what production
                received. You can still record the order; confirmation will refuse until the pieces
                exist.
              </p>
            ) : (
              <div className="sales-sizes">
                {sizeRows.map((row) => (
                  <InputField
                    key={row.id}
                    id={`sales-line-${index}-size-${row.id}`}
                    label={`${row.size_label} (${row.qty} in stock)`}
                    type="number"
                    min={0}
                    value={line.sizes[row.size_label] ?? ""}
                    onChange={(v) =>
                      setLine(index, { ...line, sizes: { ...line.sizes, [row.size_label]: v } })
                    }
                  />
                ))}
              </div>
            )}
          </div>
        );
      })}

      <div className="actions">
        <button
          className="btn ghost"
          disabled={styles.length === 0}
          onClick={() => setLines([...lines, newLine(styles[0].id)])}
        >
          Add a line
        </button>
        <button
          className="btn olive"
          disabled={busy || lines.length === 0 || tabState.seasonId === null}
          onClick={() => void record()}
        >
          Record order
        </button>
      </div>
    </div>
  );
}
