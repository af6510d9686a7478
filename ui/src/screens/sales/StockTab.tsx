// The stock tab: what runs low, goods received without a production order,
// the season's balances with their adjustments, and one row's ledger. Every
// balance is the stock service's; a refusal keeps what was typed.
import * as stockApi from "../../api/stock";
import type { StockMovement, StockRow } from "../../api/stock";
import { useState } from "react";
import { InputField, SelectField, TableHead } from "../../shell/fields";
import { attempt, useHolds } from "../../shell/request";
import type { SalesTabState } from "./tabState";
import {
  adjustmentBody,
  emptyGrnDraft,
  filteredStock,
  grnBody,
  ledgerRows,
  type GrnDraft,
} from "./stockModel";
import { lowEntries } from "../../shell/stockText";

interface Ledger {
  row: StockRow;
  movements: StockMovement[];
}

export function StockTab({ tabState }: { tabState: SalesTabState }) {
  const { stock, styles, busy, act, actor } = tabState;
  const [grn, setGrn] = useState<GrnDraft>(emptyGrnDraft);
  const [adjusts, setAdjusts] = useState<Record<number, { delta: string; reason: string }>>({});
  const [ledger, setLedger] = useState<Ledger | null>(null);
  useHolds(tabState, [grn, adjusts]);
  const shown = filteredStock(stock, tabState.styleFilter);
  const low = lowEntries(stock);
  const setGrnField = (field: keyof GrnDraft, value: string) => setGrn({ ...grn, [field]: value });
  const adjustOf = (id: number) => adjusts[id] ?? { delta: "", reason: "" };
  const setAdjust = (id: number, field: "delta" | "reason", value: string) =>
    setAdjusts({ ...adjusts, [id]: { ...adjustOf(id), [field]: value } });

  const receive = () =>
    act(
      () => stockApi.stockGrn(grnBody(grn, styles, Number(tabState.seasonId)), actor),
      "Goods received — the pieces are in stock, with the GRN in the ledger.",
      async () => {
        setGrn(emptyGrnDraft);
        await tabState.reloadStock();
      },
    );

  const adjust = (row: StockRow) => {
    const typed = adjustOf(row.id);
    return act(
      () => stockApi.stockAdjust(row.id, adjustmentBody(typed.delta, typed.reason), actor),
      "Adjustment recorded in the ledger.",
      async () => {
        setAdjusts((now) => {
          const rest = { ...now };
          delete rest[row.id];
          return rest;
        });
        await tabState.reloadStock();
      },
    );
  };

  const openLedger = async (row: StockRow) => {
    const read = await attempt(() => stockApi.stockMovements(row.id));
    if (!read.ok) return tabState.setError(read.message);
    setLedger({ row, movements: read.value.movements ?? [] });
  };

  return (
    <div className="stock-tab">
      {tabState.styleFilter !== null && (
        <div className="row">
          <span className="hint">Showing one style&apos;s stock (you came from Production).</span>
          <button className="btn small ghost" onClick={tabState.clearStyleFilter}>
            Show all stock
          </button>
        </div>
      )}

      {low !== "" && (
        <div className="card running-low">
          <b>Running low:</b> {low}. These are under a fifth of what was received — plan the next
          production run.
        </div>
      )}

      <div className="card grn">
        <h3>Receive goods (GRN)</h3>
        <p className="hint">
          For pieces that arrive without a production order — opening stock, bought-in finished
          goods. Production completions arrive on their own, inside the completion itself.
        </p>
        <div className="row3">
          <SelectField
            id="grn-style"
            label="Style"
            value={grn.style_id}
            onChange={(value) => setGrnField("style_id", value)}
            choices={styles.map((style) => [String(style.id), `${style.code} — ${style.name}`])}
          >
            <option value="">Choose…</option>
          </SelectField>
          {(
            [
              ["colourway", "Colourway"],
              ["size_label", "Size"],
              ["qty", "Pieces"],
              ["bin", "Bin"],
            ] as const
          ).map(([field, label]) => (
            <InputField
              key={field}
              id={`grn-${field}`}
              label={label}
              type={field === "qty" ? "number" : "text"}
              value={grn[field]}
              onChange={(value) => setGrnField(field, value)}
            />
          ))}
        </div>
        <div className="actions">
          <button
            className="btn olive"
            disabled={busy || grn.style_id === ""}
            onClick={() => void receive()}
          >
            Receive
          </button>
        </div>
      </div>

      <div className="card balances">
        <h3>Balances — every number below is the ledger&apos;s</h3>
        {shown.length === 0 ? (
          <p className="hint">Nothing in stock for this season yet.</p>
        ) : (
          <table className="lab-table stock-balances">
            <TableHead
              titles={[
                "Style",
                "Colourway",
                "Size",
                "Bin",
                "On hand",
                "Adjust (delta · reason)",
                "",
              ]}
            />
            <tbody>
              {shown.map((row) => {
                const typed = adjustOf(row.id);
                return (
                  <tr
                    key={row.id}
                    data-stock={row.id}
                    className={row.depleted ? "depleted" : undefined}
                  >
                    <td>
                      {row.style_code} — {row.style_name}
                    </td>
                    <td>{row.colourway}</td>
                    <td>{row.size_label}</td>
                    <td>{row.bin || "—"}</td>
                    <td>
                      {row.qty}
                      {row.depleted && ` (low — ${row.opening_qty} received)`}
                    </td>
                    <td>
                      <div className="adjust-cell">
                        <input
                          aria-label={`Delta ${row.colourway} ${row.size_label}`}
                          placeholder="+/-"
                          value={typed.delta}
                          onChange={(event) => setAdjust(row.id, "delta", event.target.value)}
                        />
                        <input
                          aria-label={`Reason ${row.colourway} ${row.size_label}`}
                          placeholder="reason (required)"
                          value={typed.reason}
                          onChange={(event) => setAdjust(row.id, "reason", event.target.value)}
                        />
                        <button
                          className="btn small"
                          disabled={busy || typed.delta === ""}
                          onClick={() => void adjust(row)}
                        >
                          Adjust
                        </button>
                      </div>
                    </td>
                    <td>
                      <button className="btn small ghost" onClick={() => void openLedger(row)}>
                        Ledger
                      </button>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>

      {ledger && (
        <div className="card ledger">
          <h3>
            Ledger — {ledger.row.style_code} {ledger.row.colourway} {ledger.row.size_label}
          </h3>
          <table className="lab-table stock-ledger">
            <TableHead titles={["When", "Kind", "Change", "Balance after", "Why / source"]} />
            <tbody>
              {ledgerRows(ledger.movements).map((entry) => (
                <tr key={entry.movement.id}>
                  <td>{entry.movement.created_at}</td>
                  <td>{entry.movement.kind}</td>
                  <td>{entry.change}</td>
                  <td>{entry.balanceAfter}</td>
                  <td>{entry.source}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </div>
  );
}
