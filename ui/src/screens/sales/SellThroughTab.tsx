// The sell-through tab: the season's per-style totals, read from the same
// ledger that moves the pieces. A failed read says so inside the card and
// keeps the rows read before.
import * as stockApi from "../../api/stock";
import { TableHead } from "../../shell/fields";
import { useRead } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import { sellThroughText } from "../../shell/stockText";

export function SellThroughTab({ seasonId }: { seasonId: number | string | null }) {
  const read = useRead(
    async () => (seasonId === null ? null : stockApi.salesSellThrough(seasonId)),
    [seasonId],
  );
  const rows = listOf(read.data ?? null, "sell_through");
  return (
    <div className="card sell-through">
      <h3>Sell-through — the ledger&apos;s own totals</h3>
      <p className="hint">
        Received, sold, returned and on-hand all come from the same ledger that moves the pieces.
        Sizes were not recorded on some sales? Those pieces count at style level only, and the note
        says so.
      </p>
      {read.error && <p className="hint">⚠ {read.error}</p>}
      {rows.length === 0 ? (
        <p className="hint">Nothing received or sold this season yet.</p>
      ) : (
        <table className="lab-table sell-through-rows">
          <TableHead
            titles={[
              "Style",
              "Received",
              "Sold",
              "Returned (resellable)",
              "Returned (damaged)",
              "On hand",
              "Sell-through",
            ]}
          />
          <tbody>
            {rows.map((row) => (
              <tr key={row.style_id}>
                <td>
                  {row.style_code} — {row.style_name}
                </td>
                <td>{row.received}</td>
                <td>{row.sold}</td>
                <td>{row.returned_resellable}</td>
                <td>{row.returned_damaged}</td>
                <td>{row.on_hand}</td>
                <td>{sellThroughText(row)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
