// The form of a new pack, shared by the design import and the pack made by
// hand: the season select, the size chart of a category with the sizes it
// seeds, and the form's refusal line and buttons.
import * as seasonsApi from "../../api/seasons";
import { useEffect, useState } from "react";
import type { SizeChart } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { type SeasonRecord } from "../../api/replies";
import { orElse } from "../../shell/request";
import { settleChart } from "./labAi";
import { ChoiceSelect } from "../../shell/fields";

// A select's value as an id: none for the empty choice.
export const idOf = (value: string) => (value === "" ? null : Number(value));

// The charts of the category (every chart without one); the choice stays
// while it is listed, else the first. A failed read offers none.
export function useCategoryCharts(categoryId: number | null) {
  const [charts, setCharts] = useState<SizeChart[]>([]);
  const [chartId, setChartId] = useState<number | null>(null);
  useEffect(() => {
    let live = true;
    void orElse(
      () => seasonsApi.sizeCharts(categoryId === null ? {} : { category: categoryId }),
      null,
    ).then((reply) => {
      if (!live) return;
      const list = listOf(reply, "size_charts");
      setCharts(list);
      setChartId((now) => settleChart(list, now));
    });
    return () => {
      live = false;
    };
  }, [categoryId]);
  return { charts, chartId, setChartId };
}

export function SeasonSelect({
  seasons,
  value,
  onChange,
}: {
  seasons: SeasonRecord[];
  value: number | null;
  onChange: (id: number | null) => void;
}) {
  return (
    <label className="field">
      <span>Season</span>
      <ChoiceSelect
        value={value === null ? "" : String(value)}
        onChange={(id) => onChange(idOf(id))}
        choices={seasons.map((season) => [
          String(season.id),
          `${season.name}${season.status === "active" ? " (active)" : ""}`,
        ])}
      >
        <option value="">Choose a season…</option>
      </ChoiceSelect>
    </label>
  );
}

export function ChartChoice({
  charts,
  chartId,
  onChange,
}: {
  charts: SizeChart[];
  chartId: number | null;
  onChange: (id: number | null) => void;
}) {
  const chart = charts.find((entry) => entry.id === chartId) ?? null;
  const sizes = chart
    ? chart.sizes.length > 0
      ? chart.sizes.join(" · ")
      : "Chart has no sizes yet"
    : "Pick a chart to start from its sizes and POMs.";
  return (
    <div className="row2">
      <label className="field">
        <span>Size chart (seeds the POM table)</span>
        <ChoiceSelect
          value={chartId === null ? "" : String(chartId)}
          onChange={(id) => onChange(idOf(id))}
          choices={charts.map((entry) => [String(entry.id), `${entry.name} (${entry.unit})`])}
        >
          <option value="">No chart — empty POM table</option>
        </ChoiceSelect>
      </label>
      <div className="field">
        <span>Size set from chart</span>
        <p className="hint">{sizes}</p>
      </div>
    </div>
  );
}

// The refusal in the core's words, "Create tech pack" and "Cancel".
export function CreatePackActions({
  error,
  running,
  runningLabel,
  ready,
  onCreate,
  onCancel,
}: {
  error: string | null;
  running: boolean;
  runningLabel: string;
  ready: boolean;
  onCreate: () => void;
  onCancel: () => void;
}) {
  return (
    <>
      {error && <p className="error">⚠ {error}</p>}
      <div className="actions">
        <button
          type="button"
          className="btn small olive"
          disabled={running || !ready}
          onClick={onCreate}
        >
          {running ? runningLabel : "Create tech pack"}
        </button>{" "}
        <button type="button" className="btn small ghost" disabled={running} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </>
  );
}
