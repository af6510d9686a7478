// A screen holding work that leaving would drop asks first: the app layout runs
// the shown screen's guard before it shows another one, and moves on only
// on its yes.
import { createContext, useContext, useEffect, useRef } from "react";

export type LeaveGuard = () => Promise<boolean>;

const GuardContext = createContext<(guard: LeaveGuard | null) => void>(() => undefined);

export const LeaveGuardProvider = GuardContext.Provider;

// Registers the screen's guard while it is shown; the latest `guard` is the one asked.
export function useLeaveGuard(guard: LeaveGuard) {
  const setGuard = useContext(GuardContext);
  const latest = useRef(guard);
  useEffect(() => {
    latest.current = guard;
  });
  useEffect(() => {
    setGuard(() => latest.current());
    return () => setGuard(null);
  }, [setGuard]);
}
