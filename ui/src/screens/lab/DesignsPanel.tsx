// The designs sent from the AI Studio that wait to become tech packs, and the
// form that imports one as a new style with its pack.
import * as labApi from "../../api/lab";
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useState } from "react";
import type { Category, ImportReply, SizeChart } from "../../shell/replies";
import { listOf } from "../../shell/seasons";
import type { SeasonRecord } from "../../shell/seasons";
import { AssetImage } from "./AssetImage";
import {
  defaultCategoryId,
  defaultSeasonId,
  designLine,
  importBody,
  removeLabDesign,
  settleChart,
  type LabDesign,
} from "./labAi";
import { attempt, orElse } from "../../shell/request";

export type { ImportReply } from "../../shell/replies";

interface PanelProps {
  designs: LabDesign[];
  activeSeason: number | string | null | undefined;
  actor: number | null;
  // Given the import's reply, or nothing after a design was dismissed.
  onImportDone: (reply?: ImportReply) => void;
}

export function DesignsPanel({ designs, activeSeason, actor, onImportDone }: PanelProps) {
  const [openJob, setOpenJob] = useState<number | null>(null);
  if (designs.length === 0) return null;
  return (
    <div className="card designs-panel" data-testid="designs-panel">
      <h3>Designs from AI Studio</h3>
      <p className="hint">
        Sent from the Studio, waiting to become tech packs. Importing moves a design into the Lab
        for good — afterwards it is edited here, from the core record.
      </p>
      {designs.map((design) => (
        <div className="design-row" key={design.jobId} data-design={design.jobId}>
          <div className="design-main">
            <AssetImage
              path={design.path}
              className="design-thumb"
              fallback={<div className="design-thumb" />}
            />
            <div className="design-text">
              <b>{design.title}</b>
              <div className="hint">{designLine(design)}</div>
            </div>
            {openJob !== design.jobId && (
              <div className="design-actions">
                <button
                  type="button"
                  className="btn small olive"
                  onClick={() => setOpenJob(design.jobId)}
                >
                  Create tech pack
                </button>
                <button
                  type="button"
                  className="btn small ghost"
                  title="Dismiss locally — the Studio design itself is untouched"
                  onClick={() => {
                    removeLabDesign(design.jobId);
                    onImportDone();
                  }}
                >
                  Remove
                </button>
              </div>
            )}
          </div>
          {openJob === design.jobId && (
            <DesignImportForm
              design={design}
              activeSeason={activeSeason}
              actor={actor}
              onClose={() => setOpenJob(null)}
              onImported={(reply) => {
                removeLabDesign(design.jobId);
                setOpenJob(null);
                onImportDone(reply);
              }}
            />
          )}
        </div>
      ))}
    </div>
  );
}

interface FormProps {
  design: LabDesign;
  activeSeason: number | string | null | undefined;
  actor: number | null;
  onClose: () => void;
  onImported: (reply: ImportReply) => void;
}

export function DesignImportForm({ design, activeSeason, actor, onClose, onImported }: FormProps) {
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [categories, setCategories] = useState<Category[]>([]);
  const [charts, setCharts] = useState<SizeChart[]>([]);
  const [seasonId, setSeasonId] = useState<number | null>(null);
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const [chartId, setChartId] = useState<number | null>(null);
  const [styleName, setStyleName] = useState(design.title);
  const [styleCode, setStyleCode] = useState(`DSN-${design.jobId}`);
  const [error, setError] = useState<string | null>(null);
  const [importing, setImporting] = useState(false);

  const readChoices = useEffectEvent(() => {
    let live = true;
    void attempt(() => Promise.all([seasonsApi.seasons(), seasonsApi.categories()])).then(
      (read) => {
        if (!live) return;
        if (!read.ok) return setError(read.message);
        const seasonList = listOf(read.value[0], "seasons");
        const categoryList = listOf(read.value[1], "categories");
        setSeasons(seasonList);
        setCategories(categoryList);
        setSeasonId(defaultSeasonId(seasonList, activeSeason));
        setCategoryId(defaultCategoryId(categoryList, design.garmentName));
      },
    );
    return () => {
      live = false;
    };
  });
  useEffect(() => readChoices(), []);

  useEffect(() => {
    let live = true;
    // Without the category's charts the import starts from none.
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

  const chart = charts.find((entry) => entry.id === chartId) ?? null;
  const sizes = chart
    ? chart.sizes.length > 0
      ? chart.sizes.join(" · ")
      : "Chart has no sizes yet"
    : "Pick a chart to start from its sizes and POMs.";
  const create = async () => {
    if (seasonId === null) return;
    setImporting(true);
    setError(null);
    const imported = await attempt(async () => {
      const reply = await labApi.importLabDesign(
        importBody(design.jobId, { seasonId, categoryId, chartId, styleName, styleCode }, actor),
      );
      onImported(reply);
    });
    if (!imported.ok) setError(imported.message);
    setImporting(false);
  };
  const idOf = (value: string) => (value === "" ? null : Number(value));

  return (
    <div className="design-import" data-testid="design-import">
      <div className="row2">
        <label className="field">
          <span>Season</span>
          <select
            value={seasonId === null ? "" : String(seasonId)}
            onChange={(e) => setSeasonId(idOf(e.target.value))}
          >
            <option value="">Choose a season…</option>
            {seasons.map((season) => (
              <option key={String(season.id)} value={String(season.id)}>
                {season.name}
                {season.status === "active" ? " (active)" : ""}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>Category</span>
          <select
            value={categoryId === null ? "" : String(categoryId)}
            onChange={(e) => setCategoryId(idOf(e.target.value))}
          >
            <option value="">No category</option>
            {categories.map((category) => (
              <option key={category.id} value={String(category.id)}>
                {category.name}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div className="row2">
        <label className="field">
          <span>Style name</span>
          <input value={styleName} onChange={(e) => setStyleName(e.target.value)} />
        </label>
        <label className="field">
          <span>Style code</span>
          <input value={styleCode} onChange={(e) => setStyleCode(e.target.value)} />
        </label>
      </div>
      <div className="row2">
        <label className="field">
          <span>Size chart (seeds the POM table)</span>
          <select
            value={chartId === null ? "" : String(chartId)}
            onChange={(e) => setChartId(idOf(e.target.value))}
          >
            <option value="">No chart — empty POM table</option>
            {charts.map((entry) => (
              <option key={entry.id} value={String(entry.id)}>
                {entry.name} ({entry.unit})
              </option>
            ))}
          </select>
        </label>
        <div className="field">
          <span>Size set from chart</span>
          <p className="hint">{sizes}</p>
        </div>
      </div>
      {error && <p className="error">⚠ {error}</p>}
      <div className="actions">
        <button
          type="button"
          className="btn small olive"
          disabled={importing || seasonId === null}
          onClick={() => void create()}
        >
          {importing ? "Importing…" : "Create tech pack"}
        </button>{" "}
        <button type="button" className="btn small ghost" disabled={importing} onClick={onClose}>
          Cancel
        </button>
      </div>
      <p className="hint">
        Importing the same design again is safe — the core returns the existing pack
      </p>
    </div>
  );
}
