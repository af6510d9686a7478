// The size guide's writes: a chart saved as its next version, archived or
// back, and a new chart from its form.
import * as seasonsApi from "../../api/seasons";
import { useState, type FormEvent } from "react";
import {
  cellsWithoutNumber,
  newChartBody,
  ratiosForSave,
  rowsForSave,
  splitSizes,
} from "./sizeChartsModel";
import type { SizeCharts } from "./useSizeCharts";
import { unreadMeasurementsMessage } from "../../shell/measurementText";

interface Inputs {
  charts: SizeCharts;
  actor: number | null;
  busy: boolean;
  run: (work: () => Promise<void>) => Promise<unknown>;
  setError: (message: string | null) => void;
  setNotice: (notice: string | null) => void;
  // Asked before a step that drops the open chart's unsaved cells; true to go on.
  mayDropDraft: () => Promise<boolean>;
}

export function useChartActions(inputs: Inputs) {
  const { charts, actor, busy, run, setError, setNotice, mayDropDraft } = inputs;
  const { chart, draft, loadCharts, setSelected, saved: keepSaved } = charts;
  const [newName, setNewName] = useState("");
  const [newUnit, setNewUnit] = useState("in");
  const [newSizes, setNewSizes] = useState("S, M, L, XL, XXL");
  const [newGuide, setNewGuide] = useState("");

  const save = () =>
    run(async () => {
      if (!chart || !draft) return;
      const sizes = splitSizes(draft.sizes);
      if (sizes.length === 0) {
        setError("A size chart needs at least one size label.");
        return;
      }
      const unread = cellsWithoutNumber(draft.poms, chart.sizes, sizes);
      if (unread.length > 0) {
        setError(unreadMeasurementsMessage(unread));
        return;
      }
      const saved = await seasonsApi.updateSizeChart(
        chart.id,
        {
          name: draft.name,
          unit: draft.unit,
          sizes,
          poms: rowsForSave(draft.poms, chart.sizes, sizes),
          ratios: ratiosForSave(draft.ratios, sizes),
        },
        actor,
      );
      keepSaved(saved, draft);
      setNotice(
        `Saved — “${saved.name}” is now version ${saved.version}. Packs that already copied it keep the version they took.`,
      );
      await loadCharts();
    });

  const toggleArchive = () =>
    run(async () => {
      if (!chart) return;
      const archived = !chart.archived;
      await seasonsApi.updateSizeChart(chart.id, { archived }, actor);
      setNotice(
        archived
          ? `“${chart.name}” archived — it stays on record and packs that copied it are untouched.`
          : `“${chart.name}” is back in the guide.`,
      );
      await loadCharts();
    });

  const create = async (event: FormEvent) => {
    event.preventDefault();
    const body = newChartBody(
      { name: newName, unit: newUnit, sizes: newSizes, guide: newGuide },
      busy,
    );
    if (body === null) return;
    // The new chart opens in place of the open one: its unsaved cells are asked about first.
    if (!(await mayDropDraft())) return;
    void run(async () => {
      const created = await seasonsApi.createSizeChart(body, actor);
      setNotice(`Chart “${created.name}” created at version 1.`);
      setNewName("");
      setNewGuide("");
      await loadCharts();
      setSelected(created.id);
    });
  };

  return {
    newName,
    setNewName,
    newUnit,
    setNewUnit,
    newSizes,
    setNewSizes,
    newGuide,
    setNewGuide,
    save,
    toggleArchive,
    create,
  };
}

export type ChartActions = ReturnType<typeof useChartActions>;
