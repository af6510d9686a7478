// Costing outside the Tech Pack Lab: a season and a style picked, the style's
// pack versions found, the acting user's costing rights asked, and the
// costing panel given all of it. The screen itself sends no write.
import * as labApi from "../../api/lab";
import { useEffect, useState } from "react";
import { EditorActingPanel, useEditorActor } from "../../shell/acting";
import { useSeasons, useStyles } from "../../shell/lists";
import type { PackVersion } from "../../api/replies";
import { orElse } from "../../shell/request";
import { listOf } from "../../shell/seasons";
import { CostingPanel } from "./CostingPanel";
import { ChoiceSelect } from "../../shell/fields";

const PROBES = { edit: ["costing", "edit"], approve: ["costing", "approve"] } as const;

// The choice stays while listed, else the first listed, else none.
function settleChoice<T extends { id: number | string }>(
  list: T[],
  chosen: T["id"] | null,
): T["id"] | null {
  if (chosen !== null && list.some((item) => item.id === chosen)) return chosen;
  return list[0]?.id ?? null;
}

export function CostingScreen() {
  const { actor, setActor, users, rights, actingUser } = useEditorActor(PROBES);

  const seasonsRead = useSeasons();
  const seasons = seasonsRead.list;
  const [seasonId, setSeasonId] = useState<number | string | null>(null);
  const stylesRead = useStyles(seasonId);
  const styles = stylesRead.list;
  const [styleId, setStyleId] = useState<number | null>(null);
  const [versions, setVersions] = useState<PackVersion[]>([]);
  const error = seasonsRead.error ?? stylesRead.error;

  // The chosen season and style stay while listed, else the first listed.
  useEffect(() => setSeasonId((now) => settleChoice(seasons, now)), [seasons]);
  useEffect(() => setStyleId((now) => settleChoice(styles, now)), [styles]);

  useEffect(() => {
    setVersions([]);
    if (styleId === null) return;
    let live = true;
    // A style without a pack is costed with manual lines only.
    void orElse(async () => {
      const pack = await labApi.styleTechPack(styleId);
      if (typeof pack?.id !== "number") return;
      const list = listOf(await labApi.techPackVersions(pack.id), "versions");
      if (live) setVersions(list);
    }, undefined);
    return () => {
      live = false;
    };
  }, [styleId]);

  return (
    <div className="screen lab-screen costing-screen">
      <div className="page-head">
        <div>
          <h2>Costing</h2>
          <p className="hint">
            Per-style cost sheets from the pack&apos;s BOM — materials priced by the core, overhead
            rescaled to your volume, and a suggested price only an approval can write to the Style.
          </p>
        </div>
        <EditorActingPanel users={users} actor={actor} onChoose={setActor}>
          {actingUser && (
            <div className="hint" data-testid="costing-rights">
              {rights.edit ? "Can edit cost sheets" : "Cannot edit cost sheets"} ·{" "}
              {rights.approve ? "Can approve" : "Approvals are CEO / Project Manager work"}
            </div>
          )}
        </EditorActingPanel>
      </div>
      {error && <p className="error">⚠ {error}</p>}
      <div className="card costing-pickers">
        <div className="field">
          <label htmlFor="costing-season">Season</label>
          <ChoiceSelect
            id="costing-season"
            value={seasonId === null ? "" : String(seasonId)}
            onChange={(id) =>
              setSeasonId(seasons.find((season) => String(season.id) === id)?.id ?? null)
            }
            choices={seasons.map((season) => [String(season.id), season.name])}
          />
        </div>
        <div className="field">
          <label htmlFor="costing-style">Style</label>
          <ChoiceSelect
            id="costing-style"
            value={styleId === null ? "" : String(styleId)}
            onChange={(id) => setStyleId(Number(id))}
            choices={styles.map((style) => [String(style.id), `${style.code} — ${style.name}`])}
          />
        </div>
      </div>
      {styleId === null ? (
        <p className="hint">No styles in this season yet — create one in Seasons first.</p>
      ) : (
        <CostingPanel
          key={styleId}
          styleId={styleId}
          versions={versions}
          actor={actor}
          canEdit={rights.edit}
          canApprove={rights.approve}
        />
      )}
    </div>
  );
}
