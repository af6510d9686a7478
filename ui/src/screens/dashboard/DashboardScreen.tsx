// The dashboard: the season at a glance and what needs the owner today —
// social posts that are due and stock that runs low. Each read fails
// quietly: its card falls back or does not show. Buttons only move on.
import * as approvalsApi from "../../api/approvals";
import * as seasonsApi from "../../api/seasons";
import * as stockApi from "../../api/stock";
import type { ReactNode } from "react";
import type { Mode } from "../../shell/mode";
import { orElse, useRead } from "../../shell/request";
import { listOf, type OnboardingRecord, type SetupStatus } from "../../shell/seasons";
import { type SeasonRecord } from "../../api/replies";
import { lowEntries } from "../../shell/stockText";
import {
  activeSeasonOf,
  categoryMix,
  duePostsText,
  mixFigure,
  seasonSentence,
} from "./dashboardModel";

interface Props {
  seasons: SeasonRecord[];
  onboarding: OnboardingRecord | null;
  setup: SetupStatus;
  mode: Mode;
  go: (id: string) => void;
}

const CORES_SENTENCE =
  "Available now and runs 100% locally. LMR·L1 Language, LMR·S1 Sketch, LMR·V1 Detail, LMR·M1 Match and LMR·B1 Cutout are planned — engines not available yet.";

export function DashboardScreen({ seasons, setup, mode, go }: Props) {
  const season = activeSeasonOf(seasons);
  const seasonId = season?.id ?? null;
  const categories =
    useRead(
      () =>
        orElse(async () => categoryMix(listOf(await seasonsApi.categories(), "categories")), ""),
      [],
    ).data ?? "";
  const duePosts =
    useRead(
      () => orElse(async () => (await approvalsApi.approvalsPending()).due_social_posts ?? [], []),
      [],
    ).data ?? [];
  const lowStock =
    useRead(
      () =>
        orElse(async () => {
          if (seasonId === null) return "";
          return lowEntries(listOf(await stockApi.stock(seasonId), "stock"), " received");
        }, ""),
      [seasonId],
    ).data ?? "";
  // No season counts 0 styles; a failed read shows "—".
  const styleCount =
    useRead(
      () =>
        orElse(async (): Promise<number | null> => {
          if (seasonId === null) return 0;
          return listOf(await seasonsApi.styles(seasonId), "styles").length;
        }, null),
      [seasonId],
    ).data ?? null;

  return (
    <div className="screen dashboard">
      <div className="page-head">
        <h2>Dashboard</h2>
        <p>
          {mode === "ai"
            ? "AI mode — solo posture. AI Studio shows the generation workflow."
            : "Human mode — team posture. AI Studio shows the manual upload workflow."}
        </p>
      </div>

      {duePosts.length > 0 && (
        <div className="card notice-card" data-testid="due-posts">
          <div className="figure-label">Social posts due — post them</div>
          <p>{duePostsText(duePosts)}</p>
          <button className="btn small ghost" onClick={() => go("ceo-approvals")}>
            Open CEO Approvals
          </button>
        </div>
      )}
      {lowStock !== "" && (
        <div className="card notice-card" data-testid="low-stock">
          <div className="figure-label">Stock running low</div>
          <p>{lowStock}. Under a fifth of what came in — time to plan the next production run.</p>
          <button className="btn small ghost" onClick={() => go("orders-sales")}>
            Open Orders &amp; Sales
          </button>
        </div>
      )}

      <div className="grid dashboard-cards">
        <Card
          label="Active season"
          figure={season?.name ?? "—"}
          small
          sentence={seasonSentence(season)}
          action={["Manage seasons", () => go("seasons")]}
        />
        <Card
          label="Styles this season"
          figure={styleCount === null ? "—" : String(styleCount)}
          sentence="Real styles in the active season, counted from your workspace."
          action={["Open Season Planner", () => go("season-planner")]}
        />
        <Card
          label="Setup status"
          figure={
            <>
              {setup.pct}
              <span className="figure-unit">%</span>
            </>
          }
          sentence={
            setup.pct === 100
              ? "Done ✓ — setup complete"
              : `${setup.done} of ${setup.total} setup steps done`
          }
        />
        <Card
          label="Category mix"
          figure={mixFigure(categories)}
          small
          sentence="Workspace category mix — same record onboarding saved and Season Planner edits"
        />
        <Card label="AI cores" figure="LMR·D1 Varodi Vezi" small sentence={CORES_SENTENCE} />
      </div>
    </div>
  );
}

function Card(props: {
  label: string;
  figure: ReactNode;
  small?: boolean;
  sentence: string;
  action?: [string, () => void];
}) {
  return (
    <div className="card figure-card" data-card={props.label}>
      <div className="figure-label">{props.label}</div>
      <div className={props.small ? "figure small" : "figure"}>{props.figure}</div>
      <div className="hint">{props.sentence}</div>
      {props.action && (
        <button className="btn small ghost figure-action" onClick={props.action[1]}>
          {props.action[0]}
        </button>
      )}
    </div>
  );
}
