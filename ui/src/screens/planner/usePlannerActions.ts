// The Season Planner's actions: saving the facts and the mix, the categories
// added and archived, and the styles created, with the fields they read.
import * as seasonsApi from "../../api/seasons";
import { useState } from "react";
import type { Category } from "../../api/replies";
import { worded } from "../../shell/request";
import { mixChanges, parseUnitTarget, styleRefusal, unitTargetProblem } from "./seasonPlannerModel";
import type { PlannerSeason } from "./usePlannerSeason";

interface Inputs {
  season: PlannerSeason;
  run: (work: () => Promise<void>) => Promise<unknown>;
  setError: (message: string | null) => void;
  setNotice: (notice: string | null) => void;
  stylesRead: { reload: () => Promise<unknown> };
}

export function usePlannerActions({ season, run, setError, setNotice, stylesRead }: Inputs) {
  const { chosen, plan, showroom, unitTarget, market, shares } = season;
  const { loadSeasons, loadPlan } = season;
  const [newCategory, setNewCategory] = useState("");
  const [newParent, setNewParent] = useState("");
  const [styleCode, setStyleCode] = useState("");
  const [styleName, setStyleName] = useState("");

  const saveFacts = () =>
    run(async () => {
      const target = parseUnitTarget(unitTarget);
      if (target === undefined) {
        setError(unitTargetProblem(unitTarget));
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
    run(async () => {
      const read = mixChanges(
        (plan?.mix ?? []).map((row) => row.category),
        shares,
      );
      if ("problem" in read) {
        setError(read.problem);
        return;
      }
      for (const { id, share_pct } of read.changes)
        await seasonsApi.updateCategory(id, { share_pct });
      setNotice("Mix saved — pieces re-allocated exactly.");
      await loadPlan();
    });

  const normalize = () =>
    run(async () => {
      await seasonsApi.normalizeMix();
      setNotice("Mix normalised — shares now sum to exactly 100%.");
      await loadPlan();
    });

  const addCategory = () =>
    run(async () => {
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
    run(async () => {
      await seasonsApi.archiveCategory(category.id);
      setNotice(
        `“${category.name}” archived — the record and its history stay; nothing is deleted.`,
      );
      await loadPlan();
    });

  const createStyle = () =>
    run(async () => {
      const code = styleCode.trim();
      await worded(
        () => seasonsApi.createStyle({ season_id: chosen, code, name: styleName.trim() }),
        styleRefusal(code),
      );
      setStyleCode("");
      setStyleName("");
      setNotice(
        "Style created ✓ — open the Tech Pack Lab and choose “New tech pack for a style” to build its pack, or generate it in AI Studio.",
      );
      await stylesRead.reload();
      await loadPlan();
    });

  return {
    newCategory,
    setNewCategory,
    newParent,
    setNewParent,
    styleCode,
    setStyleCode,
    styleName,
    setStyleName,
    saveFacts,
    saveMix,
    normalize,
    addCategory,
    archive,
    createStyle,
  };
}

export type PlannerActions = ReturnType<typeof usePlannerActions>;
