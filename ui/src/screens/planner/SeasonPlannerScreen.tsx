// The planner of one season: facts, the workspace category mix with its exact
// allocation, the season's styles and the back-tracked launch timeline.
import { useStyles } from "../../shell/lists";
import { useAction, useHolds } from "../../shell/request";
import { ActionLines } from "../../shell/screenAction";
import type { SeasonRecord } from "../../api/replies";
import { PlannerFactsCard } from "./PlannerFactsCard";
import { PlannerMixCard } from "./PlannerMixCard";
import { PlannerStylesCard } from "./PlannerStylesCard";
import { PlannerTimelineCard } from "./PlannerTimelineCard";
import { usePlannerActions } from "./usePlannerActions";
import { usePlannerSeason } from "./usePlannerSeason";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  activeSeasonId: number | string | null;
  onSeasons: (list: SeasonRecord[]) => void;
}

export function SeasonPlannerScreen({ activeSeasonId, onSeasons }: Props) {
  const action = useAction();
  const { busy, setError, setStatus: setNotice, run } = action;
  const season = usePlannerSeason(activeSeasonId, onSeasons, setError);
  const { seasons, chosen, setChosen, plan } = season;
  const stylesRead = useStyles(chosen);
  const styles = stylesRead.list;
  const actions = usePlannerActions({ season, run, setError, setNotice, stylesRead });
  const { showroom, unitTarget, market, shares } = season;
  const { newCategory, newParent, styleCode, styleName } = actions;
  useHolds(action, [chosen, showroom, unitTarget, market, shares, newCategory, newParent]);
  useHolds(action, [styleCode, styleName]);

  return (
    <div>
      <div className="page-head">
        <h2>Season Planner</h2>
        <p>
          Plan the season: the showroom date everything back-tracks from, the unit target, and the
          category mix it is allocated across — exactly, with no rounding drift.
        </p>
      </div>
      <ActionLines action={action} status="banner" />

      <div className="card">
        {seasons.length === 0 ? (
          <div className="hint">
            No seasons yet — create the first one in Seasons, then plan it here.
          </div>
        ) : (
          <div className="field">
            <label htmlFor="planner-season">Season</label>
            <ChoiceSelect
              id="planner-season"
              value={chosen === null ? "" : String(chosen)}
              onChange={(id) => {
                const picked = seasons.find((season) => String(season.id) === id);
                if (picked) setChosen(picked.id);
              }}
              choices={seasons.map((season) => [
                String(season.id),
                `${season.name} (${season.kind}) — ${season.status}`,
              ])}
            />
          </div>
        )}
      </div>

      {chosen !== null && plan && (
        <>
          <PlannerFactsCard season={season} actions={actions} busy={busy} />
          <PlannerMixCard plan={plan} season={season} actions={actions} busy={busy} />
          <PlannerStylesCard styles={styles} actions={actions} busy={busy} />
          <PlannerTimelineCard plan={plan} />
        </>
      )}
    </div>
  );
}
