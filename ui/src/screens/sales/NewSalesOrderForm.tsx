// A new sales order: the customer, channel, payment and courier, and its
// lines — each a style and colourway with its sizes from what is in stock,
// or a count of pieces whose size was not recorded. Recording takes nothing
// out of stock; a refusal keeps everything typed.
import * as salesApi from "../../api/sales";
import { useState } from "react";
import { withActor } from "../../shell/acting";
import type { SalesFrame } from "./frame";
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

interface Props {
  frame: SalesFrame;
  onRecorded: (id: number) => Promise<void>;
}

export function NewSalesOrderForm({ frame, onRecorded }: Props) {
  const { styles, stock, busy } = frame;
  const [draft, setDraft] = useState<OrderDraft>(emptyOrderDraft);
  const [lines, setLines] = useState<LineDraft[]>([]);
  const set = (field: keyof OrderDraft, value: string) => setDraft({ ...draft, [field]: value });
  const setLine = (index: number, line: LineDraft) =>
    setLines(lines.map((old, at) => (at === index ? line : old)));

  const record = () =>
    frame.act(
      () => salesApi.createSalesOrder(withActor(newOrderBody(draft, lines), frame.actor)),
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
        <Text
          id="sales-customer"
          label="Customer name"
          value={draft.customer_name}
          onChange={(v) => set("customer_name", v)}
        />
        <Text
          id="sales-phone"
          label="Phone"
          value={draft.customer_phone}
          onChange={(v) => set("customer_phone", v)}
        />
        <div className="field">
          <label htmlFor="sales-channel">Channel</label>
          <select
            id="sales-channel"
            value={draft.channel}
            onChange={(e) => set("channel", e.target.value)}
          >
            {CHANNELS.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </div>
      </div>
      <div className="row3">
        <div className="field">
          <label htmlFor="sales-pay">Payment</label>
          <select
            id="sales-pay"
            value={draft.pay_state}
            onChange={(e) => set("pay_state", e.target.value)}
          >
            {PAY_STATES.map(([key, label]) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="sales-courier">Courier</label>
          <select
            id="sales-courier"
            value={draft.courier}
            onChange={(e) => set("courier", e.target.value)}
          >
            <option value="">—</option>
            {COURIERS.map((courier) => (
              <option key={courier} value={courier}>
                {courier}
              </option>
            ))}
          </select>
        </div>
        <Text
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
        return (
          <div className="sales-line" key={index} data-testid="sales-line">
            <div className="row3">
              <div className="field">
                <label htmlFor={`sales-line-style-${index}`}>Style</label>
                <select
                  id={`sales-line-style-${index}`}
                  value={String(line.style_id)}
                  onChange={(e) =>
                    setLine(index, { ...line, style_id: Number(e.target.value), sizes: {} })
                  }
                >
                  {styles.map((one) => (
                    <option key={one.id} value={String(one.id)}>
                      {one.code} — {one.name}
                    </option>
                  ))}
                </select>
              </div>
              <div className="field">
                <label htmlFor={`sales-line-colourway-${index}`}>Colourway</label>
                <input
                  id={`sales-line-colourway-${index}`}
                  list={listId}
                  value={line.colourway}
                  onChange={(e) =>
                    setLine(index, { ...line, colourway: e.target.value, sizes: {} })
                  }
                />
                <datalist id={listId}>
                  {colourwaysOf(line.style_id, stock).map((name) => (
                    <option key={name} value={name} />
                  ))}
                </datalist>
              </div>
              <Text
                id={`sales-line-price-${index}`}
                label={`Unit price (taka, blank = Style record${
                  typeof style?.target_price === "number" ? ` ${style.target_price}` : ""
                })`}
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
                <Text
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
                  <Text
                    key={row.id}
                    id={`sales-line-${index}-size-${row.id}`}
                    label={`${row.size_label} (${row.qty} in stock)`}
                    type="number"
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
          disabled={busy || lines.length === 0 || frame.seasonId === null}
          onClick={() => void record()}
        >
          Record order
        </button>
      </div>
    </div>
  );
}

function Text(props: {
  id: string;
  label: string;
  value: string;
  onChange: (value: string) => void;
  type?: string;
}) {
  return (
    <div className="field">
      <label htmlFor={props.id}>{props.label}</label>
      <input
        id={props.id}
        type={props.type ?? "text"}
        min={props.type === "number" ? 0 : undefined}
        value={props.value}
        onChange={(event) => props.onChange(event.target.value)}
      />
    </div>
  );
}
