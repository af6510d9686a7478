// The season list: create seasons, close active ones into their archive.
import * as seasonsApi from "../api/seasons";
import { useEffect, useEffectEvent, useState, type FormEvent } from "react";
import {
  addDemoSeason,
  DEMO_KEY,
  listOf,
  noCoreBehind,
  readDemoSeasons,
  showroomOf,
} from "../shell/seasons";
import { type SeasonRecord } from "../api/replies";
import { useAsk } from "../shell/ConfirmDialog";
import { afterYes, closeSeasonQuestion } from "../shell/confirmations";
import {
  attempt,
  isRetryable,
  orElse,
  readFailure,
  useAction,
  useHolds,
  worded,
} from "../shell/request";
import { ActionLines } from "../shell/screenAction";
import { writeStored } from "../shell/storage";
import { useLive } from "../shell/polling";
import { ChoiceSelect } from "../shell/fields";

const kinds = ["Eid", "Winter", "SS", "Custom"];

// A refusal is said in the screen's one sentence; a busy workspace is not a
// refusal and keeps the core's words, with "Try again" beside them.
const refusal = (sentence: string) => (message: string, failure: unknown) =>
  isRetryable(failure) ? message : sentence;

export function SeasonsScreen({ onSeasons }: { onSeasons: (list: SeasonRecord[]) => void }) {
  const [seasons, setSeasons] = useState<SeasonRecord[]>([]);
  const [demo, setDemo] = useState(false);
  const action = useAction();
  const [name, setName] = useState("");
  const [kind, setKind] = useState("Eid");
  const [date, setDate] = useState("");
  useHolds(action, [name, kind, date]);
  const [dialog, ask] = useAsk();
  const live = useLive();

  const load = async () => {
    const read = await attempt(() => seasonsApi.seasons());
    // The demo list stands in only where no core answered at all.
    if (!read.ok && !noCoreBehind(read.failure)) {
      action.setError(readFailure(read, live, () => void load()));
      return;
    }
    if (!read.ok) {
      const demoList = readDemoSeasons();
      setSeasons(demoList);
      setDemo(true);
      onSeasons(demoList);
      return;
    }
    const list: SeasonRecord[] = listOf(read.value, "seasons");
    const counted = await Promise.all(
      list.map(async (season) => ({
        ...season,
        stylesCount: await orElse(
          async () => listOf(await seasonsApi.styles(season.id), "styles").length,
          undefined,
        ),
      })),
    );
    setSeasons(counted);
    onSeasons(counted);
    setDemo(false);
  };

  const readSeasons = useEffectEvent(() => {
    void load();
  });
  useEffect(() => readSeasons(), []);

  const create = async (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "") return;
    action.setError(null);
    const body = {
      name: name.trim(),
      kind,
      showroom_date: date || null,
      id: `season-${Date.now()}`,
      showroomDate: date,
      status: "active",
      stylesCount: 0,
    };
    if (demo) {
      const next = addDemoSeason(seasons, body);
      setSeasons(next);
      onSeasons(next);
      setName("");
      setDate("");
      return;
    }
    await action.run(async () => {
      await worded(
        () => seasonsApi.createSeason(body),
        refusal("The core rejected the new season. Try again."),
      );
      setName("");
      setDate("");
      await load();
    });
  };

  const close = async (season: SeasonRecord) => {
    action.setError(null);
    // Closing cannot be undone: nothing is written before a yes.
    await afterYes(ask, closeSeasonQuestion(season.name), () =>
      action.run(async () => {
        if (demo) {
          const next = seasons.map((old) =>
            old.id === season.id ? { ...old, status: "archived" } : old,
          );
          writeStored(DEMO_KEY, next);
          setSeasons(next);
          onSeasons(next);
          return;
        }
        await worded(
          () => seasonsApi.closeSeason(season.id),
          refusal("Could not close the season. Try again."),
        );
        await load();
      }),
    );
  };

  return (
    <div>
      <div className="page-head">
        <h2>Seasons</h2>
        <p>
          Work happens inside one active season. Closing a season writes its archive snapshot — it
          stays readable forever.
        </p>
      </div>
      {demo && (
        <div className="banner">
          Local demo data — the core API is not reachable in this dev shell, so seasons are stored
          in this browser's local dataset. The real build reads the seasons from the core through
          the versioned API.
        </div>
      )}
      <ActionLines action={action} status="banner" />
      {dialog}
      <div className="season-list">
        {seasons.length === 0 && (
          <div className="hint">No seasons yet — create the first one below.</div>
        )}
        {seasons.map((season) => (
          <div className="season-row" key={String(season.id)}>
            <div className="season-main">
              <div className="season-name">{season.name}</div>
              <div className="season-meta">
                {season.kind} · showroom {showroomOf(season) ?? "—"}
              </div>
            </div>
            <span className={`pill${season.status === "active" ? " active" : ""}`}>
              {season.status}
            </span>
            <div className="season-count">
              <span className="count">{season.stylesCount ?? 0}</span>
              <span className="hint">styles</span>
            </div>
            {season.status === "active" && (
              <button className="btn small ghost" onClick={() => void close(season)}>
                Close season
              </button>
            )}
          </div>
        ))}
      </div>
      <form className="card new-season" onSubmit={create}>
        <h3>New season</h3>
        <div className="field">
          <label htmlFor="season-name">Season name</label>
          <input
            id="season-name"
            placeholder="e.g. Eid 2027"
            value={name}
            onChange={(event) => setName(event.target.value)}
          />
        </div>
        <div className="row2">
          <div className="field">
            <label htmlFor="season-kind">Kind</label>
            <ChoiceSelect id="season-kind" value={kind} onChange={setKind} choices={kinds} />
          </div>
          <div className="field">
            <label htmlFor="season-date">Showroom date</label>
            <input
              id="season-date"
              type="date"
              value={date}
              onChange={(event) => setDate(event.target.value)}
            />
          </div>
        </div>
        <button className="btn olive" type="submit" disabled={name.trim() === ""}>
          Create season
        </button>
      </form>
    </div>
  );
}
