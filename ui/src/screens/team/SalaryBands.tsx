// The roster's salary bands, and a band added.
import { formatMoney } from "../../api/money";
import type { Roster } from "./useRoster";

export function SalaryBands({ roster, canRoster }: { roster: Roster; canRoster: boolean }) {
  const { bands, bandName, setBandName, bandFigure, setBandFigure } = roster;
  const { bandCurrency, setBandCurrency, busy, addBand } = roster;
  return (
    <>
      <h4>Salary bands</h4>
      {bands.length === 0 ? (
        <p className="hint">
          No salary bands yet. Add your first band below — the band table starts empty on purpose:
          your payroll figures are yours, so the app ships the mechanism, never sample numbers.
        </p>
      ) : (
        <table className="lab-table">
          <thead>
            <tr>
              <th>Band</th>
              <th>Monthly figure</th>
            </tr>
          </thead>
          <tbody>
            {bands.map((band) => (
              <tr key={band.id}>
                <td>{band.name}</td>
                <td>{formatMoney(band.salary_minor, band.currency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {canRoster && (
        <div className="row3">
          <div className="field">
            <label htmlFor="band-name">Band name</label>
            <input
              id="band-name"
              value={bandName}
              onChange={(event) => setBandName(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="band-figure">Monthly figure</label>
            <input
              id="band-figure"
              inputMode="decimal"
              value={bandFigure}
              onChange={(event) => setBandFigure(event.target.value)}
            />
          </div>
          <div className="field">
            <label htmlFor="band-currency">Currency</label>
            <input
              id="band-currency"
              value={bandCurrency}
              onChange={(event) => setBandCurrency(event.target.value)}
            />
          </div>
          <button
            className="btn"
            disabled={busy || bandName.trim() === "" || bandFigure === ""}
            onClick={() => void addBand()}
          >
            Add band
          </button>
        </div>
      )}
    </>
  );
}
