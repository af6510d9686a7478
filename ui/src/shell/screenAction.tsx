// What a screen shows of its actions and modules: the lines that answer an
// action (error and status, as cards or as the screen's own lines), brought
// into view when drawn off screen and offering "Try again" when the workspace
// was busy, and the notice of a switched-off module.
import * as peopleApi from "../api/people";
import { useEffect, useRef, type ReactNode, type Ref } from "react";
import { orElse, useRead, type Action } from "./request";
import { listOf } from "./seasons";

// The nearest ancestor that scrolls the line, or null for the window.
function scrollingContainer(element: HTMLElement): HTMLElement | null {
  for (let node = element.parentElement; node; node = node.parentElement) {
    const { overflowY } = getComputedStyle(node);
    const scrolls = overflowY === "auto" || overflowY === "scroll";
    if (scrolls && node.scrollHeight > node.clientHeight) return node;
  }
  return null;
}

// Whether the whole line is drawn where it can be read: inside its scrolling
// container and the window, clear of the margins it keeps (the sticky header).
export function drawnInView(element: HTMLElement): boolean {
  const line = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  const box = scrollingContainer(element)?.getBoundingClientRect();
  const top = Math.max(box?.top ?? 0, 0) + (parseFloat(style.scrollMarginTop) || 0);
  const bottom =
    Math.min(box?.bottom ?? window.innerHeight, window.innerHeight) -
    (parseFloat(style.scrollMarginBottom) || 0);
  return line.top >= top && line.bottom <= bottom;
}

// The one piece that brings an answer into view: whenever `answer` moves, the
// element the ref holds is scrolled into its container's view (the nearest
// way) when it is drawn off screen. An answer the user can already read
// stays, and so does one a line was first drawn with (a row of a scrolled
// list drawn again must not pull the list to itself).
export function useBroughtIntoView<T extends HTMLElement>(answer: unknown) {
  const ref = useRef<T>(null);
  const seen = useRef(answer);
  useEffect(() => {
    if (Object.is(seen.current, answer)) return;
    seen.current = answer;
    const element = ref.current;
    if (element && !drawnInView(element))
      element.scrollIntoView({ block: "nearest", behavior: "smooth" });
  }, [answer]);
  return ref;
}

// "Try again" beside a failure that sending again may mend.
function TryAgain({ retry, busy }: { retry?: (() => void) | null; busy?: boolean }) {
  if (!retry) return null;
  return (
    <>
      {" "}
      <button className="btn small" disabled={busy} onClick={retry}>
        Try again
      </button>
    </>
  );
}

// The error card (danger border) and the status card, each with "Dismiss";
// a change refused only because the workspace was busy offers "Try again".
// Both show their text as text: a refusal quoting outside words stays words.
export function ScreenMessages({ screen }: { screen: Action }) {
  const latest = useBroughtIntoView<HTMLDivElement>(screen.answered);
  return (
    <>
      {screen.error && (
        <div className="card error-card" role="alert" data-answer ref={latest}>
          <span className="error">{screen.error}</span>
          <TryAgain retry={screen.retry} busy={screen.busy} />{" "}
          <button className="btn small ghost" onClick={() => screen.setError(null)}>
            Dismiss
          </button>
        </div>
      )}
      {screen.status && (
        <div className="card status-card" data-answer ref={screen.error ? undefined : latest}>
          <span>{screen.status}</span>
          {!screen.error && <TryAgain retry={screen.retry} busy={screen.busy} />}{" "}
          <button className="btn small ghost" onClick={() => screen.setStatus(null)}>
            Dismiss
          </button>
        </div>
      )}
    </>
  );
}

interface LineProps {
  text: string | null;
  className: string;
  lineRef?: Ref<HTMLDivElement>;
  role?: "status";
  children?: ReactNode;
}

function Line({ text, className, lineRef, role, children }: LineProps) {
  if (!text) return null;
  return (
    <div className={className} role={role} data-answer ref={lineRef}>
      {text}
      {children}
    </div>
  );
}

interface ActionLinesProps {
  action: Action;
  // The class of the failure line, and of the status line (`failed` when the
  // status is a failure, "⚠ " first).
  error?: string;
  status: string;
  failed?: string;
  role?: "status";
}

// An action's failure line and status line, drawn as the screen draws its
// own; the newer answer is brought into view and a busy failure offers
// "Try again".
export function ActionLines({ action, error = "error", status, failed, role }: ActionLinesProps) {
  const latest = useBroughtIntoView<HTMLDivElement>(action.answered);
  const statusFailed = action.status?.startsWith("⚠") === true;
  return (
    <>
      <Line text={action.error} className={error} lineRef={latest}>
        <TryAgain retry={action.retry} busy={action.busy} />
      </Line>
      <Line
        text={action.status}
        className={statusFailed ? (failed ?? error) : status}
        lineRef={action.error ? undefined : latest}
        role={role}
      >
        {!action.error && <TryAgain retry={action.retry} busy={action.busy} />}
      </Line>
    </>
  );
}

interface AnswerLineProps {
  text: string | null | undefined;
  className: string;
  // Moves with every answer, so the same words again are brought into view again.
  answered?: number;
  retry?: (() => void) | null;
  busy?: boolean;
  role?: "status";
}

// A line that answers an action the screen runs itself (a row's send, a
// module switch): brought into view as it changes, "Try again" when offered.
export function AnswerLine({ text, className, answered, retry, busy, role }: AnswerLineProps) {
  const ref = useBroughtIntoView<HTMLDivElement>(`${answered ?? ""}|${text ?? ""}`);
  return (
    <Line text={text ?? null} className={className} lineRef={ref} role={role}>
      <TryAgain retry={retry} busy={busy} />
    </Line>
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
