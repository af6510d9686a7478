// How a screen runs a request: reads that follow what they depend on, and
// actions that make the screen busy meanwhile. A failure becomes the text the
// screen shows (as text, never as markup); what the user typed stays as it was.
import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useRef, useState } from "react";

import { ApiError } from "../api/transport";
import { messageOf } from "./files";
import { useLive } from "./polling";

export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string; failure: unknown };

// What a read run again by itself began (see readingAgain), while it runs.
let beganByRead: Promise<unknown>[] | null = null;

async function settled<T>(work: () => Promise<T>): Promise<Outcome<T>> {
  try {
    return { ok: true, value: await work() };
  } catch (failure) {
    return { ok: false, message: messageOf(failure), failure };
  }
}

// The work's value, or its failure's message: the one place a request's
// failure is caught and turned into words.
export function attempt<T>(work: () => Promise<T>): Promise<Outcome<T>> {
  const outcome = settled(work);
  beganByRead?.push(outcome);
  return outcome;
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

// Whether the core refused a change because what is stored is not what the
// screen showed: a conflict (new words came in, approved already, …) or a
// move the record's state no longer allows.
export function isStaleRefusal(failure: unknown): boolean {
  return (
    failure instanceof ApiError &&
    (failure.code === "conflict" || failure.code === "invalid_transition")
  );
}

// The work; when it is refused as stale (isStaleRefusal), `reread` runs
// before the refusal is shown, so the screen shows what is stored beside the
// refusal's words (new words with their own Approve).
export async function rereadWhenStale<T>(
  work: () => Promise<T>,
  reread: () => Promise<unknown>,
): Promise<T> {
  try {
    return await work();
  } catch (failure) {
    if (isStaleRefusal(failure)) await reread();
    throw failure;
  }
}

// The work's value, or `fallback` when it fails (a read whose failure the
// screen answers with something of its own).
export async function orElse<T, F>(work: () => Promise<T>, fallback: F): Promise<T | F> {
  const outcome = await attempt(work);
  return outcome.ok ? outcome.value : fallback;
}

// A read the workspace answered busy (another program writes to it) is read
// again by itself this often until it answers; its failure says so, since
// there is nothing for the user to send again.
export const REREAD_MS = 1000;
export const READ_WAITS =
  "the workspace is busy — another program is writing to it; this is read again by itself once it is free";

// How many reads have been answered busy so far: an action that sees the
// count move while its reloads ran knows its change was taken but not yet
// read back.
let busyReads = 0;
export const busyReadCount = () => busyReads;

// Reads answered busy that have not answered since: once none is left, every
// line that said it waits for them goes (see afterReadsAnswered).
let waitingReads = 0;
export const waitingReadCount = () => waitingReads;
const whenAllAnswered = new Set<() => void>();

// Calls `listener` each time the last read waiting for a busy workspace has
// answered; returns what stops it.
export function onReadsAnswered(listener: () => void): () => void {
  whenAllAnswered.add(listener);
  return () => void whenAllAnswered.delete(listener);
}

function readWaits(): void {
  waitingReads += 1;
}

function readAnswered(): void {
  waitingReads -= 1;
  if (waitingReads === 0) for (const listener of [...whenAllAnswered]) listener();
}

// Runs a read again and resolves once the requests it began have answered and
// the screen has taken their answers: the screen awaited them first, so its
// answer (a read answered busy once more is counted as waiting again) comes
// before this one's.
async function readingAgain(read: () => unknown): Promise<void> {
  const began: Promise<unknown>[] = [];
  const outer = beganByRead;
  beganByRead = began;
  let reading: unknown;
  try {
    reading = read();
  } finally {
    beganByRead = outer;
  }
  await Promise.allSettled([reading, ...began]);
}

// A screen's own read (not a useRead) that was answered busy: counted as
// useRead counts its own, and read again after REREAD_MS while `live` holds.
export function readAgainWhenBusy(failure: unknown, live: () => boolean, read: () => unknown) {
  if (!isRetryable(failure)) return false;
  busyReads += 1;
  readWaits();
  setTimeout(
    () => void (live() ? readingAgain(read) : Promise.resolve()).finally(readAnswered),
    REREAD_MS,
  );
  return true;
}

// The words a screen shows for its own read that failed; a busy one is read
// again (readAgainWhenBusy) and says so.
export function readFailure(
  read: { failure: unknown; message: string },
  live: () => boolean,
  again: () => unknown,
): string {
  return readAgainWhenBusy(read.failure, live, again) ? READ_WAITS : read.message;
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
// A read answered busy is read again by itself until it answers.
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
    const readNow = async (): Promise<void> => {
      const mine = ++generation.current;
      const current = () => live() && mine === generation.current;
      const outcome = await attempt(() => latest.current());
      if (!current()) return;
      if (outcome.ok) {
        setData(outcome.value);
        setError(null);
      } else if (readAgainWhenBusy(outcome.failure, current, readNow)) {
        setError(READ_WAITS);
      } else {
        setError(outcome.message);
      }
      setLoading(false);
    };
    await readNow();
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
  // Runs the failed change again, when its failure says that may mend it
  // and the form and the selection still hold what it sent.
  retry: (() => void) | null;
  // The form or the selection changed (see useHolds): a Try again offered
  // before would send what they held then, so it is withdrawn.
  changed: () => void;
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
  // How many times the form or the selection changed so far.
  changes?: () => number;
}

// What the status line says of a change the core took when reading it back
// answered busy: it is not to be sent again, and the screen shows it once
// the read answers.
export const SAVED_READ_WAITS =
  "The change is saved; the workspace is busy, so the screen reads it back by itself once it is free.";
export const savedReadWaits = (said: string | null | undefined) =>
  said ? `${said} ${SAVED_READ_WAITS}` : SAVED_READ_WAITS;

// A change's line once its reads were answered busy: it waits for them while
// any is still to answer, else it is what the change said.
const savedLine = (said: string | null | undefined) =>
  waitingReads > 0 ? savedReadWaits(said) : (said ?? null);

// What an action's line says once every read waiting for a busy workspace has
// answered: a read's waiting words go, and a saved change says only what it
// said; any other line stays.
export function afterReadsAnswered(line: string | null): string | null {
  if (line === null || line.endsWith(READ_WAITS)) return null;
  if (!line.endsWith(SAVED_READ_WAITS)) return line;
  return line.slice(0, -SAVED_READ_WAITS.length).trimEnd() || null;
}

// The steps of `run` and `act` over the action's state. A failure that
// sending again may mend (the workspace was busy) is offered as the retry:
// `run` sends its work again, `act` the whole change with its text and reloads.
// The retry sends what the form held when the change was made, so it is
// offered only while nothing changed since; a change the core took is never
// offered again, also when reading it back failed.
export function actionSteps(state: ActionState, options: ActionOptions = {}) {
  const { failureAsStatus = false, reload } = options;
  const { live, setBusy, setStatus } = state;
  const changes = () => state.changes?.() ?? 0;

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
    const sentWith = changes();
    const outcome = await attempt(work);
    if (live()) {
      if (!outcome.ok) {
        if (failureAsStatus) setStatus(`⚠ ${outcome.message}`);
        else state.setError(outcome.message);
        const unchanged = changes() === sentWith;
        if (isRetryable(outcome.failure) && mayRetry() && unchanged) state.setRetry(again);
      }
      setBusy(false);
    }
    return outcome;
  };

  // Reads the change back: `after`, then the hook's reload.
  const readBack = async <T>(reply: T, after?: (reply: T) => Promise<unknown> | void) => {
    await after?.(reply);
    await reload?.();
  };

  // A reload that itself fails busy is run again until it answers; it waits
  // as a read answered busy does.
  const reloadOnceFree = async () => {
    readWaits();
    try {
      for (;;) {
        await new Promise((resolve) => setTimeout(resolve, REREAD_MS));
        if (!live()) return;
        const outcome = await attempt(async () => reload?.());
        if (outcome.ok || !isRetryable(outcome.failure)) return;
      }
    } finally {
      readAnswered();
    }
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
    if (failureAsStatus) {
      // Only a change the core did not take is sent again: a reload that
      // failed after it went through must not send it twice.
      let taken = false;
      let text: string | null = null;
      const waitingBefore = busyReadCount();
      const outcome = await perform(
        async () => {
          const reply = await work();
          taken = true;
          text = said(reply) ?? null;
          setStatus(text);
          await readBack(reply, after);
        },
        again,
        () => !taken,
      );
      if (!live()) return outcome.ok;
      if (outcome.ok && busyReadCount() !== waitingBefore) setStatus(savedLine(text));
      if (!outcome.ok && taken && isRetryable(outcome.failure)) {
        setStatus(savedReadWaits(text));
        void reloadOnceFree();
      }
      return outcome.ok;
    }
    // A read answered busy while the change ran or was read back: the
    // change was taken and its screen is read again by itself.
    const waitingBefore = busyReadCount();
    const outcome = await perform(work, again);
    if (!outcome.ok) return false;
    const text = said(outcome.value);
    if (success !== undefined) setStatus(text ?? null);
    await readBack(outcome.value, after);
    if (live() && busyReadCount() !== waitingBefore) setStatus(savedLine(text));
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
  const changeCount = useRef(0);
  const changed = useCallback(() => {
    changeCount.current += 1;
    setRetry(null);
  }, [setRetry]);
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
  // The lines that wait for a busy read go once it has answered.
  useEffect(
    () =>
      onReadsAnswered(() => {
        if (!live()) return;
        setErrorText(afterReadsAnswered);
        setStatusText(afterReadsAnswered);
      }),
    [live],
  );
  const { run, act } = actionSteps(
    {
      live,
      setBusy,
      setError: showError,
      setStatus: showStatus,
      setRetry,
      changes: () => changeCount.current,
    },
    options,
  );
  return { busy, error, setError, status, setStatus, retry, changed, answered, act, run };
}

// Tells the action what the form and the selection hold now (anything JSON
// can write: the fields, the chosen record's id). Once they change, or the
// form goes away, a Try again offered for what they held before is withdrawn
// and the screen's own button sends what they hold. What the action itself
// sets as it runs (a list it sends, a field it empties) is not held here.
// The withdrawal runs before the browser paints the change, so a Try again
// for what the form held before is never on screen beside what it holds now.
export function useHolds(action: Pick<Action, "changed">, holds: unknown): void {
  const { changed } = action;
  const key = JSON.stringify(holds);
  const held = useRef(key);
  useLayoutEffect(() => {
    if (held.current === key) return;
    held.current = key;
    changed();
  }, [key, changed]);
  useLayoutEffect(() => changed, [changed]);
}
