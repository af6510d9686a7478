// The quotes of a packet compared.
import { formatMoney } from "../../api/money";
import { compareQuotes, type PacketView } from "./rfqModel";

// Each recipient's latest quote side by side, cheapest first; shown once
// there are two to compare.
export function QuoteComparison({ view }: { view: PacketView }) {
  const rows = compareQuotes(view);
  if (rows.length < 2) return null;
  const currency = view.currency ?? null;
  return (
    <>
      <h4>Quotes compared</h4>
      <table className="lab-table rfq-compare" data-testid="rfq-compare">
        <thead>
          <tr>
            <th>Vendor</th>
            <th>Quote /pc</th>
            <th>Total</th>
            <th>Lead days</th>
            <th>MOQ</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.recipientId}>
              <td>{row.vendor}</td>
              <td>{formatMoney(row.quote.unit_cost_minor, row.quote.currency || currency)}</td>
              <td>{formatMoney(row.quote.total_cost_minor, currency)}</td>
              <td>{row.quote.lead_days ?? "—"}</td>
              <td>{row.quote.moq ?? "—"}</td>
              <td>
                {row.lowest && <span className="tag ok">Lowest</span>}
                {row.quote.currency_mismatch && (
                  <span className="error inline">⚠ {row.quote.currency} — not compared</span>
                )}
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
}
