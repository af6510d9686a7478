// The size guide's charts, filtered by guide and by archived, one to choose.
import type { SizeCharts } from "./useSizeCharts";
import { ChoiceSelect } from "../../shell/fields";

// `onChoose` opens a chart (it may ask first).
export function ChartListCard({
  charts,
  onChoose,
}: {
  charts: SizeCharts;
  onChoose: (id: number) => void;
}) {
  const { guide, setGuide, showArchived, setShowArchived, guides, listed } = charts;
  const { selected } = charts;
  return (
    <div className="card">
      <div className="row2">
        <div className="field">
          <label htmlFor="chart-guide">Guide</label>
          <ChoiceSelect id="chart-guide" value={guide} onChange={setGuide} choices={guides}>
            <option value="">All guides</option>
          </ChoiceSelect>
        </div>
        <div className="field">
          <label htmlFor="chart-archived">Archived charts</label>
          <ChoiceSelect
            id="chart-archived"
            value={showArchived ? "shown" : "hidden"}
            onChange={(shown) => setShowArchived(shown === "shown")}
            choices={[
              ["hidden", "Hidden"],
              ["shown", "Shown"],
            ]}
          />
        </div>
      </div>
      {listed.length === 0 ? (
        <p className="hint">
          No size charts yet. Create your house chart below — charts saved here are the templates
          the Tech Pack Lab copies from.
        </p>
      ) : (
        <div className="chart-list">
          {listed.map((entry) => (
            <button
              key={entry.id}
              className={`chart-row${entry.id === selected ? " selected" : ""}`}
              onClick={() => onChoose(entry.id)}
            >
              <span className="chart-name">{entry.name}</span>
              <span className="hint">
                {entry.guide_name || "House chart"}
                {entry.country ? ` · ${entry.country}` : ""} · {entry.sizes.join(", ")} ·{" "}
                {entry.unit}
              </span>
              <span className={`pill${entry.id === selected ? " active" : ""}`}>
                v{entry.version}
              </span>
              {Boolean(entry.archived) && <span className="pill">archived</span>}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
