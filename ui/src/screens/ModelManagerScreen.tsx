// The model manager: the one view of the AI model pack's download, as a screen
// in the shell and as the full-page boot step after onboarding. The download
// runs in the core on its own thread; this view starts it and watches it.
import * as aiApi from "../api/ai";
import { useState } from "react";
import { useLive, usePolling } from "../shell/polling";
import type { ModelStatus, PackFile } from "../api/replies";
import { attempt } from "../shell/request";

export type ManagerForm = "screen" | "page";

const READ_FAILED = "The core isn't answering — model status is unavailable.";
const START_FAILED = "The download could not be started.";

const count = (n: unknown): number =>
  typeof n === "number" && Number.isFinite(n) && n > 0 ? n : 0;

// Bytes as megabytes (of 1,000,000) with one decimal.
export function megabytes(bytes: unknown): string {
  return (count(bytes) / 1_000_000).toFixed(1);
}

export function packPercent(status: ModelStatus): number {
  const total = count(status.total_bytes);
  if (total === 0) return 0;
  return Math.min(100, Math.floor((count(status.downloaded_bytes) * 100) / total));
}

// Whole seconds since the start as "m:ss", never below 0:00.
export function elapsedText(startedUnix: number, nowMs: number): string {
  const seconds = Math.max(0, Math.floor(nowMs / 1000 - startedUnix));
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, "0")}`;
}

export type PackPhase = "complete" | "running" | "failed" | "idle";

export function packPhase(status: ModelStatus): PackPhase {
  if (status.complete === true) return "complete";
  const state = status.download?.state;
  if (state === "running") return "running";
  if (state === "failed") return "failed";
  return "idle";
}

export function stateLine(phase: PackPhase): string {
  switch (phase) {
    case "complete":
      return (
        "✓ Pack complete — every file verified. LMR·D1 Varodi Vezi generation " +
        "is ready. (LMR·L1/S1/V1/M1/B1 are planned, not bundled yet.)"
      );
    case "failed":
      return "The download stopped. Resume continues from what's already on disk.";
    case "running":
      return "Downloading… you can keep this open, or download later and resume any time — nothing is lost.";
    case "idle":
      return "The pack isn't downloaded yet.";
  }
}

// The label of the start button, or null while none is offered.
export function startLabel(status: ModelStatus, starting: boolean): string | null {
  const phase = packPhase(status);
  if (phase === "complete" || phase === "running") return null;
  if (starting) return "Starting…";
  // An installed file not yet verified is on disk too, though the core counts
  // only verified and partial bytes as downloaded.
  const onDisk =
    count(status.downloaded_bytes) > 0 ||
    (status.files ?? []).some((file) => file.state !== "missing");
  return phase === "failed" || onDisk ? "Resume download" : "Download the model pack";
}

export function fileLine(file: PackFile): string {
  const head = `${file.path} — ${megabytes(file.bytes)} MB · `;
  if (file.state === "verified") return `${head}✓ verified`;
  if (file.state === "partial") return `${head}${megabytes(file.downloaded)} MB downloaded`;
  return `${head}${file.state}`;
}

export function progressParts(
  status: ModelStatus,
  nowMs: number,
): { pct: number; rest: string; file: string | null; elapsed: string | null } {
  const running = packPhase(status) === "running";
  const current = running ? (status.download?.current_file ?? null) : null;
  const started = status.download?.started_unix;
  return {
    pct: packPercent(status),
    rest: ` — ${megabytes(status.downloaded_bytes)} MB of ${megabytes(status.total_bytes)} MB`,
    file: current || null,
    elapsed: running && typeof started === "number" ? elapsedText(started, nowMs) : null,
  };
}

interface Props {
  form: ManagerForm;
  // The full-page form's ways out: the pack is complete, or the user defers.
  onContinue?: () => void;
  onLater?: () => void;
}

export function ModelManager({ form, onContinue, onLater }: Props) {
  const live = useLive();
  const [status, setStatus] = useState<ModelStatus | null>(null);
  const [readError, setReadError] = useState("");
  const [startError, setStartError] = useState("");
  const [starting, setStarting] = useState(false);
  const [now, setNow] = useState(() => Date.now());

  const read = async () => {
    const answer = await attempt(() => aiApi.models());
    if (!live()) return;
    if (!answer.ok) return setReadError(answer.message || READ_FAILED);
    const reply = answer.value;
    if (!reply) return;
    setStatus(reply);
    setReadError("");
    if (packPhase(reply) !== "idle") setStartError("");
  };

  usePolling(() => void read(), 2000);
  usePolling(() => setNow(Date.now()), 1000);

  const start = async () => {
    setStartError("");
    setStarting(true);
    const started = await attempt(() => aiApi.startModelDownload());
    if (live()) {
      if (!started.ok) setStartError(started.message || START_FAILED);
      setStarting(false);
    }
    await read();
  };

  const phase = status ? packPhase(status) : null;
  const label = status ? startLabel(status, starting) : null;
  const progress = status ? progressParts(status, now) : null;
  const downloadError = status?.download?.error;

  const heading =
    form === "page" ? (
      <>
        <h2 className="flow-title">Downloading your AI models</h2>
        <p className="flow-tag">
          Loomaris generates designs on this computer, so its AI model pack (about 4.3 GB) downloads
          once, now. It resumes where it left off if the connection drops or you close the app — and
          generation stays off until the pack is complete and verified.
        </p>
      </>
    ) : (
      <div className="page-head">
        <h2>Model Manager</h2>
        <p>
          The AI model pack lives on this computer (about 4.3 GB, verified file by file against the
          pack manifest). AI generation stays off until the pack is complete.
        </p>
      </div>
    );

  const view = (
    <>
      {!status && readError && <p className="error">Couldn't read the model status: {readError}</p>}
      {status && progress && phase && (
        <div className="pack-status">
          <div
            className="pack-bar"
            role="progressbar"
            aria-valuenow={progress.pct}
            aria-valuemin={0}
            aria-valuemax={100}
          >
            <div className="pack-fill" style={{ width: `${progress.pct}%` }} />
          </div>
          <p className="pack-progress">
            <b>{progress.pct}%</b>
            {progress.rest}
            {progress.file && (
              <>
                {" · downloading "}
                <b>{progress.file}</b>
              </>
            )}
            {progress.elapsed && ` · elapsed ${progress.elapsed}`}
          </p>
          <p className={phase === "complete" ? "pack-state good" : "pack-state"}>
            {stateLine(phase)}
          </p>
          {phase === "failed" && downloadError && (
            <p className="error">
              {downloadError.message ?? ""} ({downloadError.code ?? ""})
            </p>
          )}
          {readError && <p className="error">{readError}</p>}
          {startError && <p className="error">The download could not start: {startError}</p>}
          {label && (
            <button className="btn olive" disabled={starting} onClick={() => void start()}>
              {label}
            </button>
          )}
          {phase === "running" && <p className="hint">Downloading in the background…</p>}
          <details className="pack-files">
            <summary>Pack files ({status.files?.length ?? 0})</summary>
            <ul>
              {(status.files ?? []).map((file) => (
                <li key={file.path}>{fileLine(file)}</li>
              ))}
            </ul>
          </details>
        </div>
      )}
      {form === "page" && (
        <div className="flow-actions flow-rule">
          {phase === "complete" ? (
            <button className="btn olive" onClick={onContinue}>
              Continue
            </button>
          ) : (
            <button className="btn ghost small" onClick={onLater}>
              Download later — generation stays off until the pack is complete
            </button>
          )}
        </div>
      )}
    </>
  );

  if (form === "page") {
    return (
      <div className="flow-wrap">
        <div className="flow-card">
          {heading}
          {view}
        </div>
      </div>
    );
  }
  return (
    <div>
      {heading}
      <div className="card">{view}</div>
    </div>
  );
}
