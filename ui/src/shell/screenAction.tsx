// What a screen with an error card and a status card shares with its tabs and
// cards: one busy flag, the two messages, and the wrapper every change runs in.
import * as peopleApi from "../api/people";
import { useEffect, useState } from "react";
import { isRetryable, orElse, useAction, useRead } from "./request";
import { listOf } from "./seasons";

// Runs a write with the screen busy and the error cleared: a failure puts its
// message in the error card and resolves false; a success sets the status
// text and runs `after` (the reloads).
export type ScreenAct = <T>(
  work: () => Promise<T>,
  success: string | ((reply: T) => string),
  after?: (reply: T) => Promise<unknown> | void,
) => Promise<boolean>;

export interface ScreenAction {
  busy: boolean;
  error: string | null;
  setError: (error: string | null) => void;
  status: string | null;
  setStatus: (status: string | null) => void;
  act: ScreenAct;
  // Runs the failed change again, when its failure says that may mend it.
  retry: (() => void) | null;
}

export function useScreenAction(): ScreenAction {
  const action = useAction();
  const [error, setError] = useState<string | null>(null);
  const [status, setStatus] = useState<string | null>(null);
  const [retry, setRetry] = useState<(() => void) | null>(null);
  const act: ScreenAct = async (work, success, after) => {
    setError(null);
    setRetry(null);
    const outcome = await action.run(work);
    if (!outcome.ok) {
      setError(outcome.message);
      if (isRetryable(outcome.failure)) setRetry(() => () => void act(work, success, after));
      return false;
    }
    setStatus(typeof success === "string" ? success : success(outcome.value));
    await after?.(outcome.value);
    return true;
  };
  const dismissError = (next: string | null) => {
    setError(next);
    setRetry(null);
  };
  return { busy: action.busy, error, setError: dismissError, status, setStatus, act, retry };
}

// The error card (danger border) and the status card, each with "Dismiss";
// a change refused only because the workspace was busy offers "Try again".
// Both show their text as text: a refusal quoting outside words stays words.
export function ScreenMessages({ screen }: { screen: ScreenAction }) {
  return (
    <>
      {screen.error && (
        <div className="card error-card" role="alert">
          <span className="error">{screen.error}</span>{" "}
          {screen.retry && (
            <button className="btn small" disabled={screen.busy} onClick={screen.retry}>
              Try again
            </button>
          )}{" "}
          <button className="btn small ghost" onClick={() => screen.setError(null)}>
            Dismiss
          </button>
        </div>
      )}
      {screen.status && (
        <div className="card status-card">
          <span>{screen.status}</span>{" "}
          <button className="btn small ghost" onClick={() => screen.setStatus(null)}>
            Dismiss
          </button>
        </div>
      )}
    </>
  );
}

// The `state` of one switchable module from GET /modules, or undefined while
// unread or when the list cannot be read (the screen then shows no notice).
export function useModuleState(key: string): string | undefined {
  return useRead(
    () =>
      orElse(async () => {
        const reply = await peopleApi.modules();
        return listOf(reply, "modules").find((entry) => entry.key === key)?.state;
      }, undefined),
    [key],
  ).data;
}

// The notice of a switched-off module: reading stays possible, the core
// refuses writes.
export function ModuleOffNotice({ state, name }: { state: string | undefined; name: string }) {
  if (state !== "module_switched_off") return null;
  return (
    <div className="card module-off">
      <b>{name} is switched off for this workspace.</b> Your data is kept — switching off is not a
      cancellation. Switch it back on from the Modules screen to write again.
    </div>
  );
}

// A read's failure goes to the error card, once per failure.
export function useReportedError(message: string | null, report: (message: string) => void) {
  useEffect(() => {
    if (message !== null) report(message);
  }, [message, report]);
}
