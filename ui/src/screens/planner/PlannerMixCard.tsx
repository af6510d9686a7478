// The production mix of the chosen season: each category's share and its
// exactly allocated pieces, saving and normalising the mix, and a new category.
import { formatCount } from "../../shell/format";
import type { Plan } from "../../api/replies";
import type { PlannerActions } from "./usePlannerActions";
import type { PlannerSeason } from "./usePlannerSeason";
import { ChoiceSelect } from "../../shell/fields";
import { NumberBox } from "../../shell/numberBox";

interface Props {
  plan: Plan;
  season: PlannerSeason;
  actions: PlannerActions;
  busy: boolean;
}

export function PlannerMixCard({ plan, season, actions, busy }: Props) {
  const { shares, setShares } = season;
  const { newCategory, setNewCategory, newParent, setNewParent } = actions;
  const { saveMix, normalize, addCategory, archive } = actions;
  return (
    <div className="card">
      <h3>Production mix</h3>
      <p className="hint">
        This is your catalogue, not ours. Shares are the workspace mix — the same one the Dashboard
        and onboarding read. Pieces are allocated by largest remainder, so they always add up to
        exactly the unit target.
      </p>
      <table className="lab-table mix-table">
        <thead>
          <tr>
            <th>Category</th>
            <th>Share %</th>
            <th>Pieces</th>
            <th>Styles this season</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {plan.mix.length === 0 && (
            <tr>
              <td colSpan={5}>
                No categories yet — add the first one below. A new category starts at 0%.
              </td>
            </tr>
          )}
          {plan.mix.map((row) => [
            <tr key={row.category.id} data-category={row.category.name}>
              <td>{row.category.name}</td>
              <td>
                <NumberBox
                  aria-label={`Share for ${row.category.name}`}
                  min={0}
                  max={100}
                  step={0.5}
                  style={{ width: 76 }}
                  value={shares[row.category.id] ?? ""}
                  onText={(typed) => setShares({ ...shares, [row.category.id]: typed })}
                />
              </td>
              <td>{formatCount(row.pieces)}</td>
              <td>{row.styles_count}</td>
              <td>
                <button
                  className="btn small ghost"
                  disabled={busy}
                  onClick={() => void archive(row.category)}
                >
                  Archive
                </button>
              </td>
            </tr>,
            ...row.subs.map((sub) => (
              <tr key={`sub-${sub.category.id}`} className="sub-row">
                <td>
                  {sub.category.name}{" "}
                  <span className="hint">(sub · {sub.category.share_pct}%)</span>
                </td>
                <td />
                <td />
                <td>{sub.styles_count}</td>
                <td />
              </tr>
            )),
          ])}
        </tbody>
      </table>
      <div className="totals">
        Mix totals {plan.mix_total_pct}% · Allocated {formatCount(plan.allocated_total)} of{" "}
        {formatCount(plan.unit_target ?? 0)} pieces · {plan.styles_total} styles this season
      </div>
      {!plan.mix_complete && plan.mix.length > 0 && (
        <p className="hint">
          The mix totals {plan.mix_total_pct}%, not 100%. Pieces are still allocated exactly by
          share — or press Normalize 100% to rescale the mix itself.
        </p>
      )}
      <div className="actions">
        <button className="btn olive" disabled={busy} onClick={() => void saveMix()}>
          Save mix
        </button>
        <button className="btn ghost" disabled={busy} onClick={() => void normalize()}>
          Normalize 100%
        </button>
      </div>
      <div className="row2">
        <div className="field">
          <label htmlFor="planner-new-category">New category</label>
          <input
            id="planner-new-category"
            placeholder="e.g. Men's"
            value={newCategory}
            onChange={(event) => setNewCategory(event.target.value)}
          />
        </div>
        <div className="field">
          <label htmlFor="planner-parent">Under (optional)</label>
          <ChoiceSelect
            id="planner-parent"
            value={newParent}
            onChange={setNewParent}
            choices={plan.mix.map((row) => [String(row.category.id), row.category.name])}
          >
            <option value="">Top level</option>
          </ChoiceSelect>
        </div>
      </div>
      <button
        className="btn ghost"
        disabled={busy || newCategory.trim() === ""}
        onClick={() => void addCategory()}
      >
        Add category at 0%
      </button>
    </div>
  );
}
