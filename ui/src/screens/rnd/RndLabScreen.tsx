// R&D Lab: learning the market before production money is committed. The
// tab state holds what the five tabs share — the acting user, the picked season
// and its styles, one busy flag with the error and status cards — and reads
// the trends and comparison items once at opening; their tabs read them
// again only after their own changes.
import * as rndApi from "../../api/rnd";
import { useEffect, useState } from "react";
import { useActingUser, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { useSeasons, useStyles } from "../../shell/lists";
import { useAction, useHolds, useRead } from "../../shell/request";
import {
  ModuleOffNotice,
  ScreenMessages,
  useModuleState,
  useReportedError,
} from "../../shell/screenAction";
import { TabBar } from "../../shell/TabBar";
import type { RndTabState } from "./tabState";
import { ExperimentsTab } from "./ExperimentsTab";
import { PricesTab } from "./PricesTab";
import { SeasonReviewTab } from "./SeasonReviewTab";
import { SwatchMatchTab } from "./SwatchMatchTab";
import { seasonIdOf } from "./rndModel";
import { TrendsTab } from "./TrendsTab";

type Tab = "trends" | "prices" | "review" | "experiments" | "match";

const TABS: readonly (readonly [Tab, string])[] = [
  ["trends", "Trends"],
  ["prices", "Prices"],
  ["review", "Season review"],
  ["experiments", "Experiments"],
  ["match", "Swatch match"],
];

interface Props {
  activeSeasonId: number | string | null;
  go?: (id: string) => void;
}

export function RndLabScreen({ activeSeasonId }: Props) {
  const [tab, setTab] = useState<Tab>("review");
  const [actor, setActor] = useActingUser();
  const [users] = useUsers();
  const moduleState = useModuleState("rnd-lab");
  const screen = useAction();

  const seasons = useSeasons().list;
  const [seasonId, setSeasonId] = useState<number | null>(() => seasonIdOf(activeSeasonId));
  useEffect(() => {
    setSeasonId((now) => (now !== null || seasons.length === 0 ? now : seasonIdOf(seasons[0].id)));
  }, [seasons]);
  // A season whose styles cannot be read offers none.
  const stylesRead = useStyles(seasonId);
  const styles = stylesRead.error === null ? stylesRead.list : [];

  const trendsRead = useRead(() => Promise.all([rndApi.rndTrends(), rndApi.rndTrendPacks()]), []);
  const itemsRead = useRead(() => rndApi.rndCompItems(), []);
  useReportedError(trendsRead.error, screen.setError);
  useReportedError(itemsRead.error, screen.setError);
  useHolds(screen, [tab, seasonId]);

  const tabState: RndTabState = {
    actor,
    seasons,
    seasonId,
    pickSeason: setSeasonId,
    styles,
    busy: screen.busy,
    setError: screen.setError,
    setStatus: screen.setStatus,
    act: screen.act,
    changed: screen.changed,
  };

  const [trendList, packList] = trendsRead.data ?? [null, null];

  return (
    <div className="screen rnd-lab">
      <div className="page-head">
        <h2>R&amp;D Lab — Trends &amp; Price Intelligence</h2>
        <p>
          Know the market before you commit production money. There is no live scraping and{" "}
          <b>no Trend Pack is published yet</b> — the import below only reads a pack file you
          already have; today, trends are the ones you spot yourself. Competitor prices are typed in
          by you; competitor names are never stored. About this app: AI runs 100% locally;
          operations connect when internet is available.
        </p>
      </div>

      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor} />

      <ModuleOffNotice state={moduleState} name="R&D Lab" />
      <ScreenMessages screen={screen} />

      <TabBar tabs={TABS} current={tab} onPick={setTab} />

      {tab === "trends" && (
        <TrendsTab
          tabState={tabState}
          trends={trendList?.trends ?? []}
          packs={packList?.packs ?? []}
          currentPackLabel={packList?.current_pack_label ?? null}
          reload={trendsRead.reload}
        />
      )}
      {tab === "prices" && (
        <PricesTab
          tabState={tabState}
          items={itemsRead.data?.items ?? []}
          reload={itemsRead.reload}
        />
      )}
      {tab === "review" && <SeasonReviewTab tabState={tabState} />}
      {tab === "experiments" && <ExperimentsTab tabState={tabState} />}
      {tab === "match" && <SwatchMatchTab tabState={tabState} />}
    </div>
  );
}
