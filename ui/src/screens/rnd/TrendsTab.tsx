// The Trends tab: the current pack, the import of a trend pack file the user
// already has, the packs imported, a trend spotted by hand, and the trend
// cards. Titles, notes and pack labels come from outside and stay text.
import * as rndApi from "../../api/rnd";
import { useRef, useState, type ChangeEvent } from "react";
import type { RndTabState } from "./tabState";
import { packDetails, trendSourceTag } from "./rndModel";
import { TextBox } from "./TextBox";
import { useHolds } from "../../shell/request";

interface Props {
  tabState: RndTabState;
  trends: rndApi.Trend[];
  packs: rndApi.TrendPack[];
  currentPackLabel: string | null;
  reload: () => Promise<void>;
}

export function TrendsTab({ tabState, trends, packs, currentPackLabel, reload }: Props) {
  const { actor, busy, act, setError } = tabState;
  const chooser = useRef<HTMLInputElement>(null);
  const [title, setTitle] = useState("");
  const [note, setNote] = useState("");
  useHolds(tabState, [title, note]);

  const importFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const file = event.target.files?.[0];
    // Cleared, so choosing the same file again imports it again.
    event.target.value = "";
    if (!file) return;
    let pack: unknown;
    try {
      pack = JSON.parse(await file.text());
    } catch {
      setError(`"${file.name}" is not valid JSON — a Trend Pack is a single JSON file.`);
      return;
    }
    await act(
      () => rndApi.importRndTrendPack({ pack, source_file: file.name }, actor),
      (reply) =>
        reply.already_imported
          ? `"${reply.pack.label}" is already imported — nothing was added twice.`
          : `Imported "${reply.pack.label}" — ${reply.pack.trend_count} trends added.`,
      reload,
    );
  };

  const addTrend = async () => {
    if (title.trim() === "") {
      setError("Give the trend a title first.");
      return;
    }
    const trimmedNote = note.trim();
    await act(
      () =>
        rndApi.createRndTrend(
          { title: title.trim(), ...(trimmedNote ? { note: trimmedNote } : {}) },
          actor,
        ),
      "Trend added — marked as spotted by you.",
      async () => {
        setTitle("");
        setNote("");
        await reload();
      },
    );
  };

  const removeTrend = (id: number) =>
    act(() => rndApi.deleteRndTrend(id, actor), "Trend removed.", reload);

  return (
    <div className="rnd-trends">
      <div className="row rnd-pack-row">
        <span className="tag">Current pack: {currentPackLabel ?? "none imported yet"}</span>
        <button
          className="btn small ghost"
          disabled={busy}
          onClick={() => chooser.current?.click()}
        >
          ⬇ Import Trend Pack file (none published yet)
        </button>
        <input
          ref={chooser}
          type="file"
          accept=".json,application/json"
          hidden
          aria-label="Trend Pack file"
          onChange={(event) => void importFile(event)}
        />
      </div>

      {packs.length > 0 && (
        <div className="card rnd-packs">
          <div className="field-label">Imported packs</div>
          {packs.map((pack) => (
            <div key={pack.id} className="rnd-pack-line">
              <b>{pack.label}</b>
              {packDetails(pack)}
            </div>
          ))}
        </div>
      )}

      <div className="card">
        <b>Spotted a trend yourself?</b>
        <div className="row rnd-form-row">
          <TextBox
            label="Trend title"
            placeholder="Trend — e.g. Supplier reports linen demand rising"
            value={title}
            onChange={setTitle}
          />
          <TextBox
            label="Trend note"
            placeholder="Why it matters for your range"
            value={note}
            onChange={setNote}
          />
          <button className="btn small olive" disabled={busy} onClick={() => void addTrend()}>
            + Add trend
          </button>
        </div>
      </div>

      {trends.length === 0 ? (
        <div className="card hint">
          No trends yet. Add one you spotted (no Trend Pack is published yet) — this list starts
          empty and fills only with what you bring to it.
        </div>
      ) : (
        <div className="grid">
          {trends.map((trend) => (
            <div key={trend.id} className="card rnd-trend">
              <h3>{trend.title}</h3>
              <div className="row">
                {trend.signal && <span className="tag">{trend.signal}</span>}
                <span className="tag">{trendSourceTag(trend)}</span>
                <button
                  className="btn small ghost danger-text"
                  disabled={busy}
                  onClick={() => void removeTrend(trend.id)}
                >
                  Remove
                </button>
              </div>
              {trend.note && <p className="rnd-note outside-text">{trend.note}</p>}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
