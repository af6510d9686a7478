// Timers of the screens that follow the core: they run only while their
// screen is shown, and answers that arrive after it went away are dropped.
import { useCallback, useEffect, useRef } from "react";

// A function that tells whether the component is still shown.
export function useLive(): () => boolean {
  const live = useRef(false);
  useEffect(() => {
    live.current = true;
    return () => {
      live.current = false;
    };
  }, []);
  return useCallback(() => live.current, []);
}

// Calls `tick` at once and then every `ms` milliseconds while shown; the
// latest `tick` is called, so the timer is never restarted by a render.
export function usePolling(tick: () => void, ms: number): void {
  const latest = useRef(tick);
  latest.current = tick;
  useEffect(() => {
    latest.current();
    const timer = window.setInterval(() => latest.current(), ms);
    return () => window.clearInterval(timer);
  }, [ms]);
}
