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

// While `underWay`, reads again `ms` milliseconds after each answer: every new
// value in `answers` (one or two reads) starts the wait anew, and a newer answer or leaving the
// screen drops the pending read. Marketing and Social media follow their
// generations this way rather than on a fixed beat.
export function useRereadAfterAnswers(
  underWay: boolean,
  answers: readonly unknown[],
  reread: () => void,
  ms = 2500,
): void {
  const latest = useRef(reread);
  latest.current = reread;
  const [first, second] = answers;
  useEffect(() => {
    if (!underWay) return;
    const timer = window.setTimeout(() => latest.current(), ms);
    return () => window.clearTimeout(timer);
  }, [underWay, first, second, ms]);
}
