// What the Orders & Sales screen hands its tabs.
import type { StockRow } from "../../api/stock";
import type { Style } from "../../api/replies";
import type { Act } from "../../shell/request";

export interface SalesTabState {
  seasonId: number | string | null;
  styles: Style[];
  // The season's stock rows; every order action and stock change reloads them.
  stock: StockRow[];
  reloadStock: () => Promise<void>;
  // The style handed over from Production, shown alone on the stock tab.
  styleFilter: number | null;
  clearStyleFilter: () => void;
  actor: number | null;
  busy: boolean;
  setError: (error: string | null) => void;
  setStatus: (status: string | null) => void;
  act: Act;
  // The form or the selection of a tab changed (see useHolds).
  changed: () => void;
}
