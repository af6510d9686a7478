// The planner of one season: facts, the workspace category mix with its exact
// allocation, the season's styles and the back-tracked launch timeline.
import * as seasonsApi from "../api/seasons";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { useStyles } from "../shell/lists";
import { attempt, useAction } from "../shell/request";
import { formatCount, readDecimal } from "../shell/format";
import type { Category, Plan } from "../shell/replies";
import { listOf } from "../shell/seasons";
import { type SeasonRecord } from "../shell/replies";

// The choice stays while listed, else the first active season, else the first.
export function settlePlannerChoice(
  list: SeasonRecord[],
  chosen: number | string | null,
): number | string | null {
  if (chosen !== null && list.some((season) => season.id === chosen)) return chosen;
  const active = list.find((season) => season.status === "active");
  return active?.id ?? list[0]?.id ?? null;
}

// A share text as a number: empty is 0; null when not a number or out of 0..100.
// A number field holding text that is no number reads as empty, so the field's
// own verdict (`badInput`) is weighed too.
export function parseShare(text: string, badInput = false): number | null {
  if (badInput) return null;
  const value = text.trim() === "" ? 0 : readDecimal(text);
  if (value === null || value < 0 || value > 100) return null;
  return value;
}

// The unit target text: undefined when invalid, null when empty.
export function parseUnitTarget(text: string, badInput = false): number | null | undefined {
  if (badInput) return undefined;
  if (text.trim() === "") return null;
  const value = readDecimal(text);
  if (value === null || value < 0) return undefined;
  return value;
}

function isBadInput(input: HTMLInputElement | null | undefined): boolean {
  return input?.validity?.badInput === true;
}

interface Props {
  activeSeasonId: number | string | null;
  onSeasons: (list: SeasonRecord[]) => void;
}

export function SeasonPlannerScreen({ activeSeasonId, onSeasons }: Props) {
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [chosen, setChosen] = useState<number | string | null>(activeSeasonId);
  const [plan, setPlan] = useState<Plan | null>(null);
  const stylesRead = useStyles(chosen);
  const styles = stylesRead.list;
  const [showroom, setShowroom] = useState("");
  const [unitTarget, setUnitTarget] = useState("");
  const [market, setMarket] = useState("");
  const [shares, setShares] = useState<Record<number, string>>({});
  // The number fields themselves, asked at save time whether their text is a number.
  const unitInput = useRef<HTMLInputElement | null>(null);
  const shareInputs = useRef<Record<number, HTMLInputElement | null>>({});
  const [newCategory, setNewCategory] = useState("");
  const [newParent, setNewParent] = useState("");
  const [styleCode, setStyleCode] = useState("");
  const [styleName, setStyleName] = useState("");
  const { busy, error, setError, run: act } = useAction();
  const [notice, setNotice] = useState<string | null>(null);

  const loadSeasons = async () => {
    const read = await attempt(() => seasonsApi.seasons());
    if (!read.ok) return setError(read.message);
    const list = listOf(read.value, "seasons");
    setSeasons(list);
    onSeasons(list);
    setChosen((current) => settlePlannerChoice(list, current));
  };

  const loadPlan = async (id: number | string | null = chosen) => {
    if (id === null) {
      setPlan(null);
      return;
    }
    const read = await attempt(() => seasonsApi.seasonPlan(id));
    if (!read.ok) return setError(read.message);
    const next = read.value.plan ?? null;
    setPlan(next);
    if (next) {
      setShowroom(next.season?.showroom_date ?? "");
      setMarket(next.season?.target_market ?? "");
      const target = next.unit_target ?? next.season?.unit_target ?? null;
      setUnitTarget(target === null || target === undefined ? "" : String(target));
      setShares(
        Object.fromEntries(
          next.mix.map((row) => [row.category.id, String(row.category.share_pct)]),
        ),
      );
    }
  };

  const readFirstSeasons = useEffectEvent(() => {
    void loadSeasons();
  });
  useEffect(() => readFirstSeasons(), []);

  const readChosenSeason = useEffectEvent(() => {
    setPlan(null);
    void loadPlan(chosen);
  });
  useEffect(() => readChosenSeason(), [chosen]);

  const saveFacts = () =>
    act(async () => {
      const target = parseUnitTarget(unitTarget, isBadInput(unitInput.current));
      if (target === undefined) {
        setError("The unit target must be a number of pieces, 0 or more.");
        return;
      }
      await seasonsApi.updateSeason(chosen!, {
        showroom_date: showroom || null,
        target_market: market.trim() || null,
        unit_target: target,
      });
      setNotice("Season plan saved.");
      await loadSeasons();
      await loadPlan();
    });

  const saveMix = () =>
    act(async () => {
      for (const row of plan?.mix ?? []) {
        const value = parseShare(
          shares[row.category.id] ?? "",
          isBadInput(shareInputs.current[row.category.id]),
        );
        if (value === null) {
          setError(`Share for ${row.category.name} must be between 0 and 100.`);
          return;
        }
        if (value !== row.category.share_pct)
          await seasonsApi.updateCategory(row.category.id, { share_pct: value });
      }
      setNotice("Mix saved — pieces re-allocated exactly.");
      await loadPlan();
    });

  const normalize = () =>
    act(async () => {
      await seasonsApi.normalizeMix();
      setNotice("Mix normalised — shares now sum to exactly 100%.");
      await loadPlan();
    });

  const addCategory = () =>
    act(async () => {
      const name = newCategory.trim();
      const body: { name: string; parent_id?: number } = { name };
      if (newParent !== "") body.parent_id = Number(newParent);
      await seasonsApi.createCategory(body);
      setNotice(`Category “${name}” added at 0% — give it a share in the mix when it earns one.`);
      setNewCategory("");
      setNewParent("");
      await loadPlan();
    });

  const archive = (category: Category) =>
    act(async () => {
      await seasonsApi.archiveCategory(category.id);
      setNotice(
        `“${category.name}” archived — the record and its history stay; nothing is deleted.`,
      );
      await loadPlan();
    });

  const createStyle = () =>
    act(async () => {
      await seasonsApi.createStyle({
        season_id: chosen,
        code: styleCode.trim(),
        name: styleName.trim(),
      });
      setStyleCode("");
      setStyleName("");
      setNotice(
        "Style created ✓ — open the Tech Pack Lab and choose “New tech pack for a style” to build its pack, or generate it in AI Studio.",
      );
      await stylesRead.reload();
      await loadPlan();
    });

  return (
    <div>
      <div className="page-head">
        <h2>Season Planner</h2>
        <p>
          Plan the season: the showroom date everything back-tracks from, the unit target, and the
          category mix it is allocated across — exactly, with no rounding drift.
        </p>
      </div>
      {error && <div className="error">{error}</div>}
      {notice && <div className="banner">{notice}</div>}

      <div className="card">
        {seasons.length === 0 ? (
          <div className="hint">
            No seasons yet — create the first one in Seasons, then plan it here.
          </div>
        ) : (
          <div className="field">
            <label htmlFor="planner-season">Season</label>
            <select
              id="planner-season"
              value={chosen === null ? "" : String(chosen)}
              onChange={(event) => {
                const picked = seasons.find((season) => String(season.id) === event.target.value);
                if (picked) setChosen(picked.id);
              }}
            >
              {seasons.map((season) => (
                <option key={String(season.id)} value={String(season.id)}>
                  {season.name} ({season.kind}) — {season.status}
                </option>
              ))}
            </select>
          </div>
        )}
      </div>

      {chosen !== null && plan && (
        <>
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
                <input
                  id="planner-target"
                  type="number"
                  min={0}
                  placeholder="e.g. 120000"
                  value={unitTarget}
                  ref={unitInput}
                  onChange={(event) => setUnitTarget(event.target.value)}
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

          <div className="card">
            <h3>Production mix</h3>
            <p className="hint">
              This is your catalogue, not ours. Shares are the workspace mix — the same one the
              Dashboard and onboarding read. Pieces are allocated by largest remainder, so they
              always add up to exactly the unit target.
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
                      <input
                        aria-label={`Share for ${row.category.name}`}
                        type="number"
                        min={0}
                        max={100}
                        step={0.5}
                        style={{ width: 76 }}
                        value={shares[row.category.id] ?? ""}
                        ref={(input) => {
                          shareInputs.current[row.category.id] = input;
                        }}
                        onChange={(event) =>
                          setShares({ ...shares, [row.category.id]: event.target.value })
                        }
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
                The mix totals {plan.mix_total_pct}%, not 100%. Pieces are still allocated exactly
                by share — or press Normalize 100% to rescale the mix itself.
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
                <select
                  id="planner-parent"
                  value={newParent}
                  onChange={(event) => setNewParent(event.target.value)}
                >
                  <option value="">Top level</option>
                  {plan.mix.map((row) => (
                    <option key={row.category.id} value={String(row.category.id)}>
                      {row.category.name}
                    </option>
                  ))}
                </select>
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

          <div className="card">
            <h3>Styles this season ({styles.length})</h3>
            {styles.length === 0 ? (
              <p className="hint">
                No styles yet. Create one manually below, or generate a design in AI Studio and send
                it to the Tech Pack Lab.
              </p>
            ) : (
              <div className="style-list">
                {styles.map((style) => (
                  <div key={style.id} className="style-row">
                    {style.code} — {style.name} <span className="hint">{style.status}</span>
                  </div>
                ))}
              </div>
            )}
            <div className="row2">
              <div className="field">
                <label htmlFor="planner-style-code">Style code</label>
                <input
                  id="planner-style-code"
                  placeholder="e.g. LX-TEE-001"
                  value={styleCode}
                  onChange={(event) => setStyleCode(event.target.value)}
                />
              </div>
              <div className="field">
                <label htmlFor="planner-style-name">Style name</label>
                <input
                  id="planner-style-name"
                  placeholder="e.g. Purple Neck Tee Shirt"
                  value={styleName}
                  onChange={(event) => setStyleName(event.target.value)}
                />
              </div>
            </div>
            <button
              className="btn olive"
              disabled={busy || styleCode.trim() === "" || styleName.trim() === ""}
              onClick={() => void createStyle()}
            >
              Create style
            </button>
          </div>

          <div className="card">
            <h3>Season timeline</h3>
            {plan.timeline.length > 0 ? (
              <>
                <div className="timeline">
                  {plan.timeline.map((entry) => (
                    <div key={entry.key} className="timeline-row">
                      <span>{entry.label}</span>
                      <span>{entry.date ?? "Set by each order when it is placed"}</span>
                    </div>
                  ))}
                </div>
                {plan.social_start_date && (
                  <p className="hint">
                    Social posting starts {plan.social_start_date} — showroom minus 14 days, the
                    same hint Marketing plans campaigns with.
                  </p>
                )}
                <p className="hint">
                  Back-tracked from the showroom date with the same TNA offsets Production plans
                  every order with.
                </p>
              </>
            ) : (
              <p className="hint">
                Set the showroom date above and the timeline back-tracks itself from it — fabric in,
                cutting, sewing, finishing, QC and packing, on Production's TNA offsets.
              </p>
            )}
          </div>
        </>
      )}
    </div>
  );
}
