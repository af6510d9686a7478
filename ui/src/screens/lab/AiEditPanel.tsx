// The AI edit of the open pack: an instruction queues a regeneration of the
// pack's design on the Varodi Vezi; the panel follows the pack's AI edits
// every 3 s while one is waiting or running, and makes the newest delivered
// image the pack's cover.
import * as aiApi from "../../api/ai";
import * as labApi from "../../api/lab";
import { useEffect, useEffectEvent, useRef, useState } from "react";
import { useLive } from "../../shell/polling";
import type { Job, PackView } from "../../api/replies";
import { JobFailure } from "../../shell/JobFailure";
import {
  aiEditJobs,
  aiEditStatusWord,
  coverLinkBody,
  editToLink,
  isActive,
  payloadOf,
} from "./labAi";
import { attempt, orElse } from "../../shell/request";

const POLL_MS = 3000;

interface Props {
  doc: PackView;
  actor: number | null;
  // Reloads the pack list and the open pack.
  onRefresh: () => Promise<void>;
}

export function AiEditPanel({ doc, actor, onRefresh }: Props) {
  const live = useLive();
  const [jobs, setJobs] = useState<Job[]>([]);
  const [instruction, setInstruction] = useState("");
  const [starting, setStarting] = useState(false);
  const [message, setMessage] = useState<string | null>(null);
  // Jobs this panel linked as the cover, each once.
  const linked = useRef(new Set<number>());
  const latest = useRef({ doc, actor, onRefresh });
  latest.current = { doc, actor, onRefresh };

  const readJobs = async () => {
    const read = await attempt(() => aiApi.jobs());
    if (!read.ok || !live()) return; // a failed read keeps what the panel shows
    const kept = aiEditJobs(read.value, latest.current.doc.id);
    setJobs(kept);
    const { doc: now, actor: who, onRefresh: refresh } = latest.current;
    const delivered = editToLink(kept, now, linked.current);
    if (!delivered) return;
    linked.current.add(delivered.id);
    // A failed link is left for the next delivered edit to try again.
    await orElse(async () => {
      await labApi.linkPackAsset(now.id, coverLinkBody(delivered, now, who));
      if (!live()) return;
      setMessage("AI edit delivered — it is now this pack's cover ✓");
      await refresh();
    }, undefined);
  };

  // The refresh callback is read through `latest`: the screen makes a new one
  // each render, which would read the jobs on every render.
  const readJobsNow = useEffectEvent(() => void readJobs());
  useEffect(() => readJobsNow(), [doc.id, doc.assets, actor]);

  const waiting = jobs.some(isActive);
  useEffect(() => {
    if (!waiting) return;
    const timer = window.setInterval(() => readJobsNow(), POLL_MS);
    return () => window.clearInterval(timer);
  }, [waiting]);

  const regenerate = async () => {
    const text = instruction.trim();
    if (!text) return;
    setMessage(null);
    setStarting(true);
    const started = await attempt(async () => {
      const reply = await labApi.aiEditTechPack(doc.id, { instruction: text }, actor);
      setInstruction("");
      setMessage(typeof reply?.note === "string" ? reply.note : "Regenerating with LMR·D1…");
      await readJobs();
    });
    if (!started.ok) setMessage(`⚠ ${started.message}`);
    setStarting(false);
  };
  const stop = async (job: Job) => {
    const stopped = await attempt(async () => {
      await aiApi.cancelJob(job.id);
      setMessage("Stopped — no image delivered");
      await readJobs();
    });
    if (!stopped.ok) setMessage(`⚠ ${stopped.message}`);
  };

  const shown = jobs.slice(-5);
  return (
    <div className="card ai-edit" data-testid="ai-edit">
      <h3>✦ AI edit</h3>
      <p className="hint">
        Tell the AI what to change — LMR·D1 regenerates the design with your instruction applied to
        the prompt. Measurements are not edited automatically.
      </p>
      <div className="ai-edit-row">
        <input
          aria-label="AI edit instruction"
          placeholder="e.g. make the collar ribbed, chest logo smaller…"
          value={instruction}
          onChange={(e) => setInstruction(e.target.value)}
        />
        <button
          type="button"
          className="btn small olive"
          disabled={starting || instruction.trim() === ""}
          onClick={() => void regenerate()}
        >
          {starting ? "Starting…" : "Regenerate"}
        </button>
      </div>
      {message && <p className={message.startsWith("⚠") ? "error" : "message"}>{message}</p>}
      {shown.length === 0 ? (
        <p className="hint">No AI edits on this pack yet.</p>
      ) : (
        <ul className="plain-list">
          {shown.map((job) => (
            <li key={job.id} data-edit={job.id}>
              <div>“{String(payloadOf(job).instruction ?? "")}”</div>
              <div className="hint">
                {job.created_at.slice(0, 10)} · {aiEditStatusWord(job.status)}{" "}
                {isActive(job) && (
                  <button type="button" className="btn ghost small" onClick={() => void stop(job)}>
                    ■ Stop
                  </button>
                )}
              </div>
              {job.status === "failed" && <JobFailure job={job} />}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
