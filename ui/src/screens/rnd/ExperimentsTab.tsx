// The Experiments tab: a small log of what the label is testing, each entry
// with its hypothesis, status and outcome in words, linked to the picked
// season and, when chosen, one of its styles.
import * as rndReviewApi from "../../api/rndReview";
import type { ExperimentEntry, NewExperiment } from "../../api/rndReview";
import { useState } from "react";
import { useHolds, useRead } from "../../shell/request";
import { useReportedError } from "../../shell/screenAction";
import type { RndTabState } from "./tabState";
import { InlineSelect } from "./inlineFields";
import { styleChoice } from "./rndModel";
import { StyleList } from "./StyleList";
import { TextBox } from "./TextBox";

const EXPERIMENT_STATUSES = [
  ["planned", "Planned"],
  ["running", "Running"],
  ["concluded", "Concluded"],
] as const;

const statusLabel = (status: string) =>
  EXPERIMENT_STATUSES.find(([value]) => value === status)?.[1] ?? status;

export function ExperimentsTab({ tabState }: { tabState: RndTabState }) {
  const read = useRead(async () => (await rndReviewApi.rndExperiments()).experiments, []);
  useReportedError(read.error, tabState.setError);
  const experiments = read.data ?? [];

  const [title, setTitle] = useState("");
  const [hypothesis, setHypothesis] = useState("");
  const [styleId, setStyleId] = useState("");
  useHolds(tabState, [title, hypothesis, styleId]);
  const pickedSeason = tabState.seasons.find(
    (season) => String(season.id) === String(tabState.seasonId),
  );

  const log = () => {
    if (title.trim() === "") {
      tabState.setError("Give the experiment a title first — what is being tested.");
      return;
    }
    const body: NewExperiment = { title: title.trim() };
    if (hypothesis.trim() !== "") body.hypothesis = hypothesis.trim();
    if (tabState.seasonId !== null) body.season_id = tabState.seasonId;
    if (styleId !== "") body.style_id = Number(styleId);
    void tabState.act(
      () => rndReviewApi.createRndExperiment(body, tabState.actor),
      "Experiment logged.",
      async () => {
        setTitle("");
        setHypothesis("");
        setStyleId("");
        await read.reload();
      },
    );
  };

  return (
    <div className="experiments">
      <div className="card">
        <h3>Experiments</h3>
        <p className="hint">
          A small log for what you&apos;re testing — a capsule, a price point, a fabric swap.
          Hypothesis in words, outcome in words; if the result is a number, it lives in the season
          review, and the entry here points at the style and season it belongs to.
        </p>
        <div className="experiment-form">
          <TextBox
            label="Experiment title"
            placeholder="What is being tested — e.g. Ecru colourway test"
            value={title}
            onChange={setTitle}
          />
          <TextBox
            label="Experiment hypothesis"
            placeholder="Hypothesis — what you expect, and why"
            value={hypothesis}
            onChange={setHypothesis}
          />
          <StyleList
            label="Link a style"
            value={styleId}
            onChange={setStyleId}
            choices={tabState.styles.map(styleChoice)}
          />
          <button className="btn small" disabled={tabState.busy} onClick={log}>
            + Log experiment
          </button>
        </div>
        <p className="hint">
          New entries link to <b>{pickedSeason?.name ?? "the picked season"}</b>
          {styleId !== "" && " and the style you picked"} — change the season from the Prices or
          Season review tab.
        </p>
      </div>

      {experiments.length === 0 ? (
        <div className="card hint">
          No experiments logged yet. When you test something — a capsule, a price point, a fabric
          swap — log it here so the verdict survives the season.
        </div>
      ) : (
        experiments.map((experiment) => (
          <ExperimentCard
            key={experiment.id}
            tabState={tabState}
            experiment={experiment}
            reload={read.reload}
          />
        ))
      )}
    </div>
  );
}

interface CardProps {
  tabState: RndTabState;
  experiment: ExperimentEntry;
  reload: () => Promise<unknown>;
}

// One entry with its editor: the status and outcome as saved until touched;
// a save sends both and shows the saved entry again.
function ExperimentCard({ tabState, experiment, reload }: CardProps) {
  const [editor, setEditor] = useState<{ status: string; outcome: string } | null>(null);
  useHolds(tabState, editor);
  const shown = editor ?? { status: experiment.status, outcome: experiment.outcome ?? "" };

  const save = () =>
    void tabState.act(
      () => rndReviewApi.updateRndExperiment(experiment.id, shown, tabState.actor),
      "Experiment saved.",
      async () => {
        setEditor(null);
        await reload();
      },
    );

  return (
    <div className="card experiment" data-experiment={experiment.id}>
      <div className="experiment-head">
        <h3>{experiment.title}</h3>
        <span className="tag">{statusLabel(experiment.status)}</span>
        {experiment.style && (
          <span className="tag">
            {experiment.style.code} — {experiment.style.name}
          </span>
        )}
        {experiment.season && <span className="tag">{experiment.season.name}</span>}
      </div>
      {experiment.hypothesis && <p className="hint outside-text">{experiment.hypothesis}</p>}
      <div className="experiment-edit">
        <InlineSelect
          name="Experiment status"
          value={shown.status}
          onChange={(status) => setEditor({ ...shown, status })}
          choices={EXPERIMENT_STATUSES}
        />
        <TextBox
          label="Experiment outcome"
          placeholder="Outcome — what actually happened"
          value={shown.outcome}
          onChange={(outcome) => setEditor({ ...shown, outcome })}
        />
        <button className="btn small" disabled={tabState.busy} onClick={save}>
          Save
        </button>
      </div>
    </div>
  );
}
