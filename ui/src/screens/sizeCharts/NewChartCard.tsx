// The form of a new size chart.
import type { ChartActions } from "./useChartActions";
import { ChoiceSelect } from "../../shell/fields";

export function NewChartCard({ actions, busy }: { actions: ChartActions; busy: boolean }) {
  const { newName, setNewName, newUnit, setNewUnit, newSizes, setNewSizes } = actions;
  const { newGuide, setNewGuide, create } = actions;
  return (
    <form className="card narrow" onSubmit={(event) => void create(event)}>
      <h3>New chart</h3>
      <div className="field">
        <label htmlFor="new-chart-name">Name</label>
        <input
          id="new-chart-name"
          placeholder="e.g. Women Kurti BD"
          value={newName}
          onChange={(event) => setNewName(event.target.value)}
        />
      </div>
      <div className="field">
        <label htmlFor="new-chart-unit">Unit</label>
        <ChoiceSelect
          id="new-chart-unit"
          value={newUnit}
          onChange={setNewUnit}
          choices={[
            ["in", "inches"],
            ["cm", "cm"],
          ]}
        />
      </div>
      <div className="field">
        <label htmlFor="new-chart-sizes">Sizes (comma separated)</label>
        <input
          id="new-chart-sizes"
          value={newSizes}
          onChange={(event) => setNewSizes(event.target.value)}
        />
      </div>
      <div className="field">
        <label htmlFor="new-chart-guide">Guide it comes from (optional)</label>
        <input
          id="new-chart-guide"
          placeholder="e.g. LX Size Guide"
          value={newGuide}
          onChange={(event) => setNewGuide(event.target.value)}
        />
      </div>
      <button className="btn olive" type="submit" disabled={busy || newName.trim() === ""}>
        Create chart
      </button>
    </form>
  );
}
