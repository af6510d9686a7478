// Orders & Sales: the order book and the stock it sells from, as three tabs
// over one season. The tab state holds what the tabs share — the season, its
// styles and stock rows, the style handed over from Production, the acting
// user, one busy flag and the error and status cards.
import * as stockApi from "../../api/stock";
import { useState } from "react";
import { SeasonField } from "../../shell/fields";
import { useActingUser, useUsers, WorkspaceActingPanel } from "../../shell/acting";
import { useScreenSeason, useStyles } from "../../shell/lists";
import { useAction, useHolds, useRead } from "../../shell/request";
import {
  ModuleOffNotice,
  ScreenMessages,
  useModuleState,
  useReportedError,
} from "../../shell/screenAction";
import { listOf } from "../../shell/seasons";
import { TabBar } from "../../shell/TabBar";
import { STYLE_FILTER_KEY, readStoredId, removeStored } from "../../shell/storage";
import { OrdersTab } from "./OrdersTab";
import { SellThroughTab } from "./SellThroughTab";
import { StockTab } from "./StockTab";
import type { SalesTabState } from "./tabState";
import { depletedRows } from "../../shell/stockText";

type Tab = "orders" | "stock" | "sell-through";

interface Props {
  activeSeason: number | string | null;
  go?: (id: string) => void;
}

export function OrdersSalesScreen({ activeSeason }: Props) {
  const [styleFilter, setStyleFilter] = useState<number | null>(() =>
    readStoredId(STYLE_FILTER_KEY),
  );
  const [tab, setTab] = useState<Tab>(() => (styleFilter !== null ? "stock" : "orders"));
  const [actor, setActor] = useActingUser();
  const [users] = useUsers();
  const actingUser = users.find((user) => user.id === actor) ?? null;

  const { seasons, seasonId, setSeasonId } = useScreenSeason(activeSeason);
  const styles = useStyles(seasonId).list;
  const stockRead = useRead(
    async () => (seasonId === null ? { stock: [] } : stockApi.stock(seasonId)),
    [seasonId],
  );
  const stock = listOf(stockRead.data ?? null, "stock");
  const moduleState = useModuleState("orders-sales");
  const screen = useAction();
  useReportedError(stockRead.error, screen.setError);
  useHolds(screen, [seasonId, tab]);

  const tabState: SalesTabState = {
    seasonId,
    styles,
    stock,
    reloadStock: stockRead.reload,
    styleFilter,
    clearStyleFilter: () => {
      setStyleFilter(null);
      removeStored(STYLE_FILTER_KEY);
    },
    actor,
    busy: screen.busy,
    setError: screen.setError,
    setStatus: screen.setStatus,
    act: screen.act,
    changed: screen.changed,
  };

  const low = depletedRows(stock).length;

  return (
    <div className="screen sales-screen">
      <div className="page-head">
        <h2>Orders &amp; Sales</h2>
        <p>
          The order book and the stock it sells from. Confirming an order is what takes pieces out
          of stock — never typing over a quantity.
        </p>
      </div>

      <WorkspaceActingPanel users={users} actor={actor} onChoose={setActor}>
        <SeasonField
          id="sales-season"
          seasons={seasons}
          seasonId={seasonId}
          onChoose={setSeasonId}
        />
        {actingUser && <div className="hint">{actingUser.role}</div>}
      </WorkspaceActingPanel>

      <ModuleOffNotice state={moduleState} name="Orders & Sales" />
      <ScreenMessages screen={screen} />

      <TabBar
        tabs={[
          ["orders", "Orders"],
          ["stock", low > 0 ? `Stock (${low} low)` : "Stock"],
          ["sell-through", "Sell-through"],
        ]}
        current={tab}
        onPick={setTab}
      />

      {tab === "orders" && <OrdersTab tabState={tabState} />}
      {tab === "stock" && <StockTab tabState={tabState} />}
      {tab === "sell-through" && <SellThroughTab seasonId={seasonId} />}
    </div>
  );
}
