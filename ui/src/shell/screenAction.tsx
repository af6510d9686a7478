// What a screen shows of its actions and modules: the error and status cards
// of its action, and the notice of a switched-off module.
import * as peopleApi from "../api/people";
import { useEffect } from "react";
import { orElse, useRead, type Action } from "./request";
import { listOf } from "./seasons";

// The error card (danger border) and the status card, each with "Dismiss";
// a change refused only because the workspace was busy offers "Try again".
// Both show their text as text: a refusal quoting outside words stays words.
export function ScreenMessages({ screen }: { screen: Action }) {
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
