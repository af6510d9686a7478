// How a screen runs a request: reads that follow what they depend on, and
// actions that make the screen busy meanwhile. A failure becomes the text the
// screen shows (as text, never as markup); what the user typed stays as it was.
import { useCallback, useEffect, useEffectEvent, useRef, useState } from "react";

import { ApiError } from "./api";
import { messageOf } from "./files";
import { useLive } from "./polling";

export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string; failure: unknown };

// The work's value, or its failure's message: the one place a request's
// failure is caught and turned into words.
export async function attempt<T>(work: () => Promise<T>): Promise<Outcome<T>> {
  try {
    return { ok: true, value: await work() };
  } catch (failure) {
    return { ok: false, message: messageOf(failure), failure };
  }
}

// A failure that sending the same request again may mend: the core's 503
// "busy" while another program writes to the workspace.
export function isRetryable(failure: unknown): boolean {
  return failure instanceof ApiError && failure.code === "busy";
}

// The work's value, or `fallback` when it fails (a read whose failure the
// screen answers with something of its own).
export async function orElse<T, F>(work: () => Promise<T>, fallback: F): Promise<T | F> {
  const outcome = await attempt(work);
  return outcome.ok ? outcome.value : fallback;
}

export interface ReadState<T> {
  // The last value read; undefined until the first read succeeds.
  data: T | undefined;
  // True until the first read has answered, successfully or not.
  loading: boolean;
  // The last read's failure; null after a success.
  error: string | null;
  // Reads again now; a failed read keeps the last value.
  reload: () => Promise<void>;
}

// Reads at once and again whenever one of `deps` changes. An answer that
// arrives after a newer read began, or after the screen went away, is dropped.
// Lint checks `deps` against what `read` uses (exhaustive-deps knows this hook).
export function useRead<T>(read: () => Promise<T>, deps: readonly unknown[]): ReadState<T> {
  const live = useLive();
  const [data, setData] = useState<T | undefined>(undefined);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const latest = useRef(read);
  latest.current = read;
  const generation = useRef(0);

  const reload = useCallback(async () => {
    const mine = ++generation.current;
    const outcome = await attempt(() => latest.current());
    if (!live() || mine !== generation.current) return;
    if (outcome.ok) {
      setData(outcome.value);
      setError(null);
    } else {
      setError(outcome.message);
    }
    setLoading(false);
  }, [live]);

  const readOnChange = useEffectEvent(() => void reload());
  const key = JSON.stringify(deps);
  useEffect(() => readOnChange(), [key]);

  return { data, loading, error, reload };
}

export interface Action {
  busy: boolean;
  // The last action's failure; cleared when the next one starts.
  error: string | null;
  setError: (error: string | null) => void;
  // Runs `work` with the screen busy; resolves with its outcome.
  run: <T>(work: () => Promise<T>) => Promise<Outcome<T>>;
}

// One action at a time for a screen or a panel: busy while it runs (its
// buttons switch off), its failure's message in `error`.
export function useAction(): Action {
  const live = useLive();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(
    async <T>(work: () => Promise<T>): Promise<Outcome<T>> => {
      setError(null);
      setBusy(true);
      const outcome = await attempt(work);
      if (live()) {
        if (!outcome.ok) setError(outcome.message);
        setBusy(false);
      }
      return outcome;
    },
    [live],
  );
  return { busy, error, setError, run };
}

// One status line for success and failure ("⚠ " before a failure); after a
// success `after` runs and `reload` refreshes what the screen shows. The
// success text may be made from the work's reply.
export function useStatusAction(reload: () => Promise<unknown>) {
  const action = useAction();
  const [status, setStatus] = useState("");
  const run = async <T>(
    work: () => Promise<T>,
    success: string | ((reply: T) => string),
    after?: (reply: T) => void,
  ) => {
    setStatus("");
    const outcome = await action.run(async () => {
      const reply = await work();
      setStatus(typeof success === "string" ? success : success(reply));
      after?.(reply);
      await reload();
    });
    if (!outcome.ok) setStatus(`⚠ ${outcome.message}`);
    return outcome.ok;
  };
  return { busy: action.busy, status, setStatus, run };
}
