// How a screen runs a request: reads that follow what they depend on, and
// actions that make the screen busy meanwhile. A failure becomes the text the
// screen shows (as text, never as markup); what the user typed stays as it was.
import { useCallback, useEffect, useEffectEvent, useRef, useState } from "react";

import { ApiError } from "../api/transport";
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

// Runs a change with the action busy and its last failure cleared: a failure
// shows its message and resolves false; a success shows `success` (text, or
// text made from the reply), then runs `after` and the hook's own reload.
export type Act = <T>(
  work: () => Promise<T>,
  success?: string | ((reply: T) => string),
  after?: (reply: T) => Promise<unknown> | void,
) => Promise<boolean>;

export interface ActionOptions {
  // The failure shows on the status line after "⚠ " instead of in the error
  // card; the reloads then run inside the action, so their failure shows too.
  failureAsStatus?: boolean;
  // Read again after every success, after the change's own `after`.
  reload?: () => Promise<unknown>;
}

export interface Action {
  busy: boolean;
  // The last failure; cleared when the next action starts.
  error: string | null;
  setError: (error: string | null) => void;
  // The last success's text, or with failureAsStatus the last failure's.
  status: string | null;
  setStatus: (status: string | null) => void;
  // Runs the failed change again, when its failure says that may mend it.
  retry: (() => void) | null;
  act: Act;
  // Runs `work` busy, its failure shown as `act` shows it; resolves with its
  // outcome, for a change whose answer the screen words itself.
  run: <T>(work: () => Promise<T>) => Promise<Outcome<T>>;
}

// Where an action keeps what it shows: React state in useAction, a plain
// record in the tests.
export interface ActionState {
  live: () => boolean;
  setBusy: (busy: boolean) => void;
  setError: (error: string | null) => void;
  setStatus: (status: string | null) => void;
  setRetry: (retry: (() => void) | null) => void;
}

// The steps of `run` and `act` over the action's state.
export function actionSteps(state: ActionState, options: ActionOptions = {}) {
  const { failureAsStatus = false, reload } = options;
  const { live, setBusy, setStatus } = state;

  const run = async <T>(work: () => Promise<T>): Promise<Outcome<T>> => {
    state.setError(null);
    state.setRetry(null);
    if (failureAsStatus) setStatus(null);
    setBusy(true);
    const outcome = await attempt(work);
    if (live()) {
      if (!outcome.ok) {
        if (failureAsStatus) setStatus(`⚠ ${outcome.message}`);
        else state.setError(outcome.message);
      }
      setBusy(false);
    }
    return outcome;
  };

  const act: Act = async <T>(
    work: () => Promise<T>,
    success?: string | ((reply: T) => string),
    after?: (reply: T) => Promise<unknown> | void,
  ) => {
    const said = (reply: T) => (typeof success === "function" ? success(reply) : success);
    const settle = async (reply: T) => {
      await after?.(reply);
      await reload?.();
    };
    if (failureAsStatus) {
      const outcome = await run(async () => {
        const reply = await work();
        setStatus(said(reply) ?? null);
        await settle(reply);
      });
      return outcome.ok;
    }
    const outcome = await run(work);
    if (!outcome.ok) {
      if (live() && isRetryable(outcome.failure))
        state.setRetry(() => void act(work, success, after));
      return false;
    }
    if (success !== undefined) setStatus(said(outcome.value) ?? null);
    await settle(outcome.value);
    return true;
  };

  return { run, act };
}

// The one action shape of every screen and panel: one action at a time (its
// buttons switch off while busy), its failure, its success text, a retry when
// the workspace was busy, and the reloads after.
export function useAction(options: ActionOptions = {}): Action {
  const live = useLive();
  const [busy, setBusy] = useState(false);
  const [error, setErrorText] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [retry, setRetryState] = useState<(() => void) | null>(null);
  const setRetry = useCallback((next: (() => void) | null) => setRetryState(() => next), []);
  // Dismissing or replacing the failure drops the retry that went with it.
  const setError = useCallback(
    (next: string | null) => {
      setErrorText(next);
      setRetry(null);
    },
    [setRetry],
  );
  const { run, act } = actionSteps(
    { live, setBusy, setError: setErrorText, setStatus, setRetry },
    options,
  );
  return { busy, error, setError, status, setStatus, retry, act, run };
}
