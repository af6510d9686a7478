// The size guide's charts, filtered by guide and by archived, one to choose.
import type { SizeCharts } from "./useSizeCharts";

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
          <select id="chart-guide" value={guide} onChange={(event) => setGuide(event.target.value)}>
            <option value="">All guides</option>
            {guides.map(([key, label]) => (
              <option key={`guide-${key}`} value={key}>
                {label}
              </option>
            ))}
          </select>
        </div>
        <div className="field">
          <label htmlFor="chart-archived">Archived charts</label>
          <select
            id="chart-archived"
            value={showArchived ? "shown" : "hidden"}
            onChange={(event) => setShowArchived(event.target.value === "shown")}
          >
            <option value="hidden">Hidden</option>
            <option value="shown">Shown</option>
          </select>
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
