// One design job of the Recent Generations list, and the full-size view of a
// finished design.
import { useEffect } from "react";
import { useShownImageSource } from "../../shell/fileImage";
import type { Job } from "../../api/replies";
import {
  errorText,
  garmentNameOf,
  isWebStudio,
  outputOf,
  promptOf,
  renderLine,
  resultError,
  statusWord,
  titleAndFabric,
} from "../../shell/designJobs";
import type { FolderCopy } from "./folderCopies";
import { JobFailure } from "../../shell/JobFailure";

function Preview({ path, onOpen }: { path: string; onOpen: () => void }) {
  const { source, failed } = useShownImageSource(path);
  if (source.state === "unavailable") {
    return (
      <div className="gen-noimage">
        Preview can't be shown here — the PNG is saved at the path below.
      </div>
    );
  }
  return (
    <button className="gen-preview" title="View full size" onClick={onOpen}>
      {source.state === "ready" ? <img src={source.src} alt="" onError={failed} /> : "Loading…"}
    </button>
  );
}

interface RowProps {
  job: Job;
  index: number;
  copy: FolderCopy | undefined;
  inLab: boolean;
  onStop: () => void;
  onView: () => void;
  onSend: () => void;
}

function statusDetail(job: Job) {
  const error = resultError(job);
  switch (job.status) {
    case "failed":
      return <JobFailure job={job} />;
    case "queued":
      return error ? (
        <p className="hint">Waiting to retry: {errorText(error)}</p>
      ) : (
        <p className="hint">In the queue — the Varodi Vezi takes jobs one at a time.</p>
      );
    case "cancelled":
      return <p className="hint">Stopped — no image was delivered</p>;
    case "running":
      return (
        <p className="hint">
          {isWebStudio(job)
            ? "Web job — the Varodi Vezi is generating this Web Studio design on this computer."
            : "The Varodi Vezi is generating on this computer."}
        </p>
      );
    default:
      return null;
  }
}

export function GenerationRow({ job, index, copy, inLab, onStop, onView, onSend }: RowProps) {
  const output = outputOf(job);
  const done = job.status === "done";
  const { title, fabric } = titleAndFabric(promptOf(job));
  const garment = garmentNameOf(job);
  return (
    <div className="gen-row" data-job={job.id}>
      <div className="gen-image">
        {done && output ? (
          <Preview path={output} onOpen={onView} />
        ) : (
          <span className="gen-word">{statusWord(job.status)}</span>
        )}
      </div>
      <div className="gen-main">
        <div className="gen-title">
          <span className="gen-index">{index}</span> <b>{title}</b>
        </div>
        <div className="gen-chips">
          {fabric && <span className="chip">🧵 {fabric}</span>}
          {garment && <span className="chip">{garment}</span>}
          {isWebStudio(job) && <span className="chip">Web Studio</span>}
          <span className="chip">Design</span>
          <span className="chip">{job.created_at} UTC</span>
        </div>
        {done && (
          <>
            <p className="hint">{renderLine(job)}</p>
            {output && <p className="gen-path">Saved to: {output}</p>}
            {copy?.saved && <p className="gen-path">Copy saved to: {copy.saved}</p>}
            {copy?.error && (
              <p className="error">
                ⚠ The copy to {copy.folder} failed: {copy.error}
              </p>
            )}
            {output && (
              <div className="actions">
                <button className="btn small ghost" onClick={onView}>
                  ⛶ View full size
                </button>
                <button className="btn small olive" onClick={onSend}>
                  {inLab ? "✓ In Tech Pack Lab — open it" : "Send to Tech Pack Lab"}
                </button>
              </div>
            )}
          </>
        )}
        {statusDetail(job)}
        {(job.status === "queued" || job.status === "running") && (
          <button className="btn small ghost" onClick={onStop}>
            ■ Stop generating
          </button>
        )}
      </div>
      <span className={done ? "pill active" : "pill"}>{statusWord(job.status)}</span>
    </div>
  );
}

export function FullSizeView({ job, onClose }: { job: Job; onClose: () => void }) {
  const output = outputOf(job) ?? "";
  const { source, failed } = useShownImageSource(output);
  useEffect(() => {
    const close = (event: KeyboardEvent) => event.key === "Escape" && onClose();
    window.addEventListener("keydown", close);
    return () => window.removeEventListener("keydown", close);
  }, [onClose]);
  return (
    <div className="backdrop" onClick={onClose}>
      <div
        className="full-view"
        role="dialog"
        aria-label="Full-size design"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="full-head">
          <b>{titleAndFabric(promptOf(job)).title}</b>
          <button className="btn small ghost" onClick={onClose}>
            Close ✕
          </button>
        </div>
        {source.state === "unavailable" ? (
          <p className="hint">
            The full image can't be shown here — the PNG is saved at the path below.
          </p>
        ) : source.state === "loading" ? (
          <p className="hint">Loading…</p>
        ) : (
          <img
            className="full-image"
            src={source.src}
            alt={titleAndFabric(promptOf(job)).title}
            onError={failed}
          />
        )}
        <p className="hint">{renderLine(job, false)}</p>
        <p className="gen-path">{output}</p>
      </div>
    </div>
  );
}
