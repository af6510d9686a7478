// The designs sent from the AI Studio that wait to become tech packs, and the
// form that imports one as a new style with its pack.
import * as labApi from "../../api/lab";
import * as seasonsApi from "../../api/seasons";
import { useEffect, useEffectEvent, useState } from "react";
import type { Category, ImportReply } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import type { SeasonRecord } from "../../api/replies";
import { AssetImage } from "./AssetImage";
import {
  ChartChoice,
  CreatePackActions,
  idOf,
  SeasonSelect,
  useCategoryCharts,
} from "./ChartChoice";
import { defaultCategoryId, defaultSeasonId, designLine, importBody } from "./labAi";
import { removeLabDesign, type LabDesign } from "../../shell/designJobs";
import { attempt, useAction } from "../../shell/request";
import { ChoiceSelect } from "../../shell/fields";

export type { ImportReply } from "../../api/replies";

interface PanelProps {
  designs: LabDesign[];
  activeSeason: number | string | null | undefined;
  actor: number | null;
  // Asked before the import makes its pack, which then opens in place of the
  // open pack; false leaves everything as it is.
  mayLeave: () => Promise<boolean>;
  // Given the import's reply, or nothing after a design was dismissed.
  onImportDone: (reply?: ImportReply) => void;
}

export function DesignsPanel(props: PanelProps) {
  const { designs, activeSeason, actor, mayLeave, onImportDone } = props;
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
              loading={<div className="design-thumb" />}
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
              mayLeave={mayLeave}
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
  mayLeave: () => Promise<boolean>;
  onClose: () => void;
  onImported: (reply: ImportReply) => void;
}

export function DesignImportForm(props: FormProps) {
  const { design, activeSeason, actor, mayLeave, onClose, onImported } = props;
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [categories, setCategories] = useState<Category[]>([]);
  const [seasonId, setSeasonId] = useState<number | null>(null);
  const [categoryId, setCategoryId] = useState<number | null>(null);
  const { charts, chartId, setChartId } = useCategoryCharts(categoryId);
  const [styleName, setStyleName] = useState(design.title);
  const [styleCode, setStyleCode] = useState(`DSN-${design.jobId}`);
  // The import's failure and a failed read of the choices share the error line.
  const { busy: importing, error, setError, run } = useAction();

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

  const create = async () => {
    if (seasonId === null || !(await mayLeave())) return;
    await run(async () => {
      const reply = await labApi.importLabDesign(
        importBody(design.jobId, { seasonId, categoryId, chartId, styleName, styleCode }, actor),
      );
      onImported(reply);
    });
  };

  return (
    <div className="design-import" data-testid="design-import">
      <div className="row2">
        <SeasonSelect seasons={seasons} value={seasonId} onChange={setSeasonId} />
        <label className="field">
          <span>Category</span>
          <ChoiceSelect
            value={categoryId === null ? "" : String(categoryId)}
            onChange={(id) => setCategoryId(idOf(id))}
            choices={categories.map((category) => [String(category.id), category.name])}
          >
            <option value="">No category</option>
          </ChoiceSelect>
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
      <ChartChoice charts={charts} chartId={chartId} onChange={setChartId} />
      <CreatePackActions
        error={error}
        running={importing}
        runningLabel="Importing…"
        ready={seasonId !== null}
        onCreate={() => void create()}
        onCancel={onClose}
      />
      <p className="hint">
        Importing the same design again is safe — the core returns the existing pack
      </p>
    </div>
  );
}
