// The chosen season's facts: its showroom date, unit target and market.
import type { PlannerActions } from "./usePlannerActions";
import type { PlannerSeason } from "./usePlannerSeason";
import { NumberBox } from "../../shell/numberBox";

interface Props {
  season: PlannerSeason;
  actions: PlannerActions;
  busy: boolean;
}

export function PlannerFactsCard({ season, actions, busy }: Props) {
  const { showroom, setShowroom, unitTarget, setUnitTarget, market, setMarket } = season;
  const { saveFacts } = actions;
  return (
    <div className="card narrow">
      <h3>Season facts</h3>
      <div className="row2">
        <div className="field">
          <label htmlFor="planner-showroom">Showroom date</label>
          <input
            id="planner-showroom"
            type="date"
            value={showroom}
            onChange={(event) => setShowroom(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="planner-target">Unit target (pieces)</label>
          <NumberBox
            id="planner-target"
            min={0}
            placeholder="e.g. 120000"
            value={unitTarget}
            onText={setUnitTarget}
          />
        </div>
      </div>
      <div className="field">
        <label htmlFor="planner-market">Target market</label>
        <input
          id="planner-market"
          placeholder="e.g. Bangladesh"
          value={market}
          onChange={(event) => setMarket(event.target.value)}
        />
      </div>
      <button className="btn olive" disabled={busy} onClick={() => void saveFacts()}>
        Save season facts
      </button>
    </div>
  );
}
