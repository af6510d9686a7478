// What the Orders & Sales frame hands its tabs, and how a tab reports a
// failed read to the frame's error card.
import { useEffect } from "react";
import type { StockRow } from "../../api/stock";
import type { Style } from "../../shell/replies";

export interface SalesFrame {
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
  // Runs a write with the screen busy and the error cleared: a failure puts
  // its message in the error card and resolves false; a success sets the
  // status text and runs `after` (the reloads).
  act: <T>(
    work: () => Promise<T>,
    success: string | ((reply: T) => string),
    after?: (reply: T) => Promise<unknown> | void,
  ) => Promise<boolean>;
}

// A read's failure goes to the error card, once per failure.
export function useReportedError(message: string | null, report: (message: string) => void) {
  useEffect(() => {
    if (message !== null) report(message);
  }, [message, report]);
}
