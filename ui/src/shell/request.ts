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

// The work, its failure in the screen's own words: `words` gets the failure's
// message and the failure. The code stays, so a busy workspace is still
// offered again, and words that name a refusal are kept for refusals.
export async function worded<T>(
  work: () => Promise<T>,
  words: (message: string, failure: unknown) => string,
): Promise<T> {
  try {
    return await work();
  } catch (failure) {
    const code = failure instanceof ApiError ? failure.code : undefined;
    throw new ApiError(code, words(messageOf(failure), failure));
  }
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
  // Moves on every failure or status shown, so a line that answers with the
  // same words as before is still brought into view.
  answered: number;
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

// The steps of `run` and `act` over the action's state. A failure that
// sending again may mend (the workspace was busy) is offered as the retry:
// `run` sends its work again, `act` the whole change with its text and reloads.
export function actionSteps(state: ActionState, options: ActionOptions = {}) {
  const { failureAsStatus = false, reload } = options;
  const { live, setBusy, setStatus } = state;

  // Runs `work` busy with the last failure cleared; a failure is shown, and
  // `again` offered when the failure is worth trying again and `mayRetry` holds.
  const perform = async <T>(
    work: () => Promise<T>,
    again: () => void,
    mayRetry: () => boolean = () => true,
  ): Promise<Outcome<T>> => {
    state.setError(null);
    state.setRetry(null);
    if (failureAsStatus) setStatus(null);
    setBusy(true);
    const outcome = await attempt(work);
    if (live()) {
      if (!outcome.ok) {
        if (failureAsStatus) setStatus(`⚠ ${outcome.message}`);
        else state.setError(outcome.message);
        if (isRetryable(outcome.failure) && mayRetry()) state.setRetry(again);
      }
      setBusy(false);
    }
    return outcome;
  };

  const run = <T>(work: () => Promise<T>): Promise<Outcome<T>> =>
    perform(work, () => void run(work));

  const act: Act = async <T>(
    work: () => Promise<T>,
    success?: string | ((reply: T) => string),
    after?: (reply: T) => Promise<unknown> | void,
  ) => {
    const again = () => void act(work, success, after);
    const said = (reply: T) => (typeof success === "function" ? success(reply) : success);
    const settle = async (reply: T) => {
      await after?.(reply);
      await reload?.();
    };
    if (failureAsStatus) {
      // Only a change the core did not take is sent again: a reload that
      // failed after it went through must not send it twice.
      let taken = false;
      const outcome = await perform(
        async () => {
          const reply = await work();
          taken = true;
          setStatus(said(reply) ?? null);
          await settle(reply);
        },
        again,
        () => !taken,
      );
      return outcome.ok;
    }
    const outcome = await perform(work, again);
    if (!outcome.ok) return false;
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
  const [status, setStatusText] = useState<string | null>(null);
  const [retry, setRetryState] = useState<(() => void) | null>(null);
  const [answered, setAnswered] = useState(0);
  const setRetry = useCallback((next: (() => void) | null) => setRetryState(() => next), []);
  const showError = useCallback((next: string | null) => {
    setErrorText(next);
    if (next !== null) setAnswered((count) => count + 1);
  }, []);
  const showStatus = useCallback((next: string | null) => {
    setStatusText(next);
    if (next !== null) setAnswered((count) => count + 1);
  }, []);
  // Dismissing or replacing the failure drops the retry that went with it;
  // with failures on the status line, so does replacing the status.
  const failureAsStatus = options.failureAsStatus === true;
  const setError = useCallback(
    (next: string | null) => {
      showError(next);
      setRetry(null);
    },
    [showError, setRetry],
  );
  const setStatus = useCallback(
    (next: string | null) => {
      showStatus(next);
      if (failureAsStatus) setRetry(null);
    },
    [showStatus, setRetry, failureAsStatus],
  );
  const { run, act } = actionSteps(
    { live, setBusy, setError: showError, setStatus: showStatus, setRetry },
    options,
  );
  return { busy, error, setError, status, setStatus, retry, answered, act, run };
}
