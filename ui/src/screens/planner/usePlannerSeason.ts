// The Season Planner's chosen season and its plan, with the editable copies of
// its facts and mix shares, all read again together.
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useState } from "react";
import { attempt, readFailure } from "../../shell/request";
import { useLive } from "../../shell/polling";
import type { Plan } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { type SeasonRecord } from "../../api/replies";
import { settlePlannerChoice } from "./seasonPlannerModel";

export function usePlannerSeason(
  activeSeasonId: number | string | null,
  onSeasons: (list: SeasonRecord[]) => void,
  setError: (message: string | null) => void,
) {
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [chosen, setChosen] = useState<number | string | null>(activeSeasonId);
  const [plan, setPlan] = useState<Plan | null>(null);
  const [showroom, setShowroom] = useState("");
  const [unitTarget, setUnitTarget] = useState("");
  const [market, setMarket] = useState("");
  const [shares, setShares] = useState<Record<number, string>>({});
  // The number fields themselves, asked at save time whether their text is a number.

  const live = useLive();
  const loadSeasons = async () => {
    const read = await attempt(() => seasonsApi.seasons());
    if (!read.ok) return setError(readFailure(read, live, () => void loadSeasons()));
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
    if (!read.ok) return setError(readFailure(read, live, () => void loadPlan(id)));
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

  return {
    seasons,
    chosen,
    setChosen,
    plan,
    showroom,
    setShowroom,
    unitTarget,
    setUnitTarget,
    market,
    setMarket,
    shares,
    setShares,
    loadSeasons,
    loadPlan,
  };
}

export type PlannerSeason = ReturnType<typeof usePlannerSeason>;
