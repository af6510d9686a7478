// The AI edit of the open pack: an instruction queues a regeneration of the
// pack's design on the Varodi Vezi; the panel follows the pack's AI edits
// every 3 s while one is waiting or running, and makes the newest delivered
// image the pack's cover, saying so only once the link is stored.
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
import { attempt, useAction, useHolds, worded } from "../../shell/request";
import { AnswerLine } from "../../shell/screenAction";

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
  // Delivered edits whose cover link this panel has sent, each sent by itself
  // once: a link the core did not take is said so, and only its Try again
  // (offered while this pack is shown) sends it again.
  const sent = useRef(new Set<number>());
  const linking = useRef(false);
  const link = useAction({ failureAsStatus: true });
  useHolds(link, [doc.id]);
  const latest = useRef({ doc, actor, onRefresh });
  latest.current = { doc, actor, onRefresh };

  // The link is made from the pack as it is shown when it is sent, so a Try
  // again puts the cover first among the covers the pack has by then.
  const linkCover = async (packId: number, delivered: Job) => {
    linking.current = true;
    await link.act(
      () =>
        worded(
          async () => {
            const { doc: now, actor: who } = latest.current;
            return labApi.linkPackAsset(packId, coverLinkBody(delivered, now, who));
          },
          (message) =>
            `The AI edit was delivered, but it could not be made this pack's cover: ${message}`,
        ),
      "AI edit delivered — it is now this pack's cover ✓",
      () => latest.current.onRefresh(),
    );
    linking.current = false;
  };

  const readJobs = async () => {
    const read = await attempt(() => aiApi.jobs());
    if (!read.ok || !live()) return; // a failed read keeps what the panel shows
    const kept = aiEditJobs(read.value, latest.current.doc.id);
    setJobs(kept);
    const now = latest.current.doc;
    if (linking.current) return;
    const delivered = editToLink(kept, now, sent.current);
    if (!delivered) return;
    sent.current.add(delivered.id);
    await linkCover(now.id, delivered);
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
      <AnswerLine
        text={link.status}
        className={link.status?.startsWith("⚠") ? "error" : "message"}
        answered={link.answered}
        retry={link.retry}
        busy={link.busy}
      />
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
