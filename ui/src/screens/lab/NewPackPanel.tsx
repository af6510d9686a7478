// A pack for a style made by hand (in the Season Planner), without the AI
// engine: the season's styles that have no pack yet, the size chart it is
// graded on, and the core's own pack with its starter content.
import * as labApi from "../../api/lab";
import * as seasonsApi from "../../api/seasons";
import { useEffect, useState } from "react";
import type { PackRow, Style } from "../../api/replies";
import { listOf } from "../../shell/seasons";
import { type SeasonRecord } from "../../api/replies";
import { attempt, useAction } from "../../shell/request";
import {
  ChartChoice,
  CreatePackActions,
  idOf,
  SeasonSelect,
  useCategoryCharts,
} from "./ChartChoice";
import { defaultSeasonId } from "./labAi";
import { ChoiceSelect } from "../../shell/fields";

interface Props {
  packs: PackRow[];
  activeSeason: number | string | null | undefined;
  actor: number | null;
  // Asked before the pack is made, since it opens in place of the open pack
  // (whose unsaved edits that drops); false leaves everything as it is.
  mayLeave: () => Promise<boolean>;
  // Given the new pack's id once the core made it.
  onCreated: (packId: number) => void;
}

export function NewPackPanel({ packs, activeSeason, actor, mayLeave, onCreated }: Props) {
  const [open, setOpen] = useState(false);
  return (
    <div className="card" data-testid="new-pack">
      <div className="lab-section-head new-pack-head">
        <p className="hint">
          A style made by hand in the Season Planner gets its pack here, without the AI engine: it
          starts from the starter content of the style&apos;s garment class.
        </p>
        {!open && (
          <button type="button" className="btn small olive" onClick={() => setOpen(true)}>
            New tech pack for a style
          </button>
        )}
      </div>
      {open && (
        <NewPackForm
          packs={packs}
          activeSeason={activeSeason}
          actor={actor}
          mayLeave={mayLeave}
          onClose={() => setOpen(false)}
          onCreated={(id) => {
            setOpen(false);
            onCreated(id);
          }}
        />
      )}
    </div>
  );
}

// The styles of the season that have no pack: one pack of record per style.
function stylesWithoutPack(styles: Style[], packs: PackRow[]): Style[] {
  const packed = new Set(packs.map((pack) => pack.style_id));
  return styles.filter((style) => !packed.has(style.id));
}

function NewPackForm({
  packs,
  activeSeason,
  actor,
  mayLeave,
  onClose,
  onCreated,
}: Omit<Props, "onCreated"> & { onClose: () => void; onCreated: (id: number) => void }) {
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [seasonId, setSeasonId] = useState<number | null>(null);
  const [styles, setStyles] = useState<Style[] | null>(null);
  const [styleId, setStyleId] = useState<number | null>(null);
  // Creating and the season and style reads share the error line.
  const { busy: creating, error, setError, run } = useAction();

  useEffect(() => {
    let live = true;
    void attempt(() => seasonsApi.seasons()).then((read) => {
      if (!live) return;
      if (!read.ok) return setError(read.message);
      const list = listOf(read.value, "seasons");
      setSeasons(list);
      setSeasonId((now) => now ?? defaultSeasonId(list, activeSeason));
    });
    return () => {
      live = false;
    };
  }, [activeSeason, setError]);

  useEffect(() => {
    let live = true;
    setStyles(null);
    if (seasonId === null) return;
    void attempt(() => seasonsApi.styles(seasonId)).then((read) => {
      if (!live) return;
      if (!read.ok) return setError(read.message);
      setStyles(listOf(read.value, "styles"));
    });
    return () => {
      live = false;
    };
  }, [seasonId, setError]);

  const offered = stylesWithoutPack(styles ?? [], packs);
  const style = offered.find((entry) => entry.id === styleId) ?? null;
  const { charts, chartId, setChartId } = useCategoryCharts(style?.category_id ?? null);

  const create = async () => {
    if (!style || !(await mayLeave())) return;
    // As an imported design's pack: graded on the chart's sizes when it has some.
    const chart = charts.find((entry) => entry.id === chartId) ?? null;
    const body: labApi.NewPackBody = { source: "human" };
    if (chart) body.chart_id = chart.id;
    if (chart && chart.sizes.length > 0) body.size_set = chart.sizes;
    const made = await run(() => labApi.createTechPack(style.id, body, actor));
    if (made.ok) onCreated(made.value.id);
  };

  return (
    <div className="design-import" data-testid="new-pack-form">
      <div className="row2">
        <SeasonSelect
          seasons={seasons}
          value={seasonId}
          onChange={(id) => {
            setSeasonId(id);
            setStyleId(null);
          }}
        />
        <label className="field">
          <span>Style</span>
          <ChoiceSelect
            value={style ? String(style.id) : ""}
            onChange={(id) => setStyleId(idOf(id))}
            choices={offered.map((entry) => [String(entry.id), `${entry.code} · ${entry.name}`])}
          >
            <option value="">Choose a style…</option>
          </ChoiceSelect>
        </label>
      </div>
      {styles !== null && offered.length === 0 && (
        <p className="hint">
          No style of this season is waiting for a pack — add one in the Season Planner first.
        </p>
      )}
      <ChartChoice charts={charts} chartId={chartId} onChange={setChartId} />
      <CreatePackActions
        error={error}
        running={creating}
        runningLabel="Creating…"
        ready={style !== null}
        onCreate={() => void create()}
        onCancel={onClose}
      />
    </div>
  );
}
