// The engine writes finished designs into the workspace's generations folder
// only. A design queued while the user had chosen another folder is copied
// there once it is done, through the desktop's copy command; what is still to
// copy is remembered, so a copy also happens when the Studio is opened later.
import { invokeCommand } from "../../shell/files";
import type { Job } from "../../api/replies";
import { readStored, writeStored } from "../../shell/storage";
import { attempt } from "../../shell/request";

export interface FolderCopy {
  folder: string;
  saved?: string;
  error?: string;
}

export type FolderCopies = Record<string, FolderCopy>;

const COPIES_KEY = "lmr.studio.copies";
// The newest entries are kept; older jobs have long been copied or dropped.
const KEPT = 60;

export function readCopies(): FolderCopies {
  const stored = readStored<unknown>(COPIES_KEY, {});
  return stored && typeof stored === "object" && !Array.isArray(stored)
    ? (stored as FolderCopies)
    : {};
}

function keepNewest(copies: FolderCopies): FolderCopies {
  const ids = Object.keys(copies)
    .map(Number)
    .sort((a, b) => b - a)
    .slice(0, KEPT);
  return Object.fromEntries(ids.map((id) => [String(id), copies[String(id)]]));
}

export function rememberCopy(jobId: number, folder: string): FolderCopies {
  const next = keepNewest({ ...readCopies(), [String(jobId)]: { folder } });
  writeStored(COPIES_KEY, next);
  return next;
}

const trimSlashes = (folder: string) => folder.replace(/[\\/]+$/, "");

// A chosen folder other than the generations folder itself takes a copy.
export function needsCopy(chosen: string, generations: string | null): boolean {
  return (
    chosen !== "" && (generations === null || trimSlashes(chosen) !== trimSlashes(generations))
  );
}

export const baseName = (path: string) => path.split(/[\\/]/).pop() ?? path;

type Join = (folder: string, name: string) => Promise<string>;

// Copies every finished design still waiting for its copy; a job that ended
// without an image has nothing to copy and is forgotten.
export async function settleCopies(jobs: Job[], join: Join): Promise<FolderCopies> {
  const copies = readCopies();
  let changed = false;
  for (const job of jobs) {
    const key = String(job.id);
    const copy = copies[key];
    if (!copy || copy.saved || copy.error) continue;
    if (job.status === "failed" || job.status === "cancelled") {
      delete copies[key];
      changed = true;
      continue;
    }
    const output = typeof job.result?.output === "string" ? job.result.output : "";
    if (job.status !== "done" || !output) continue;
    const copied = await attempt(async () =>
      invokeCommand<string>("copy_export_file", {
        sourcePath: output,
        destPath: await join(copy.folder, baseName(output)),
      }),
    );
    copies[key] = copied.ok ? { ...copy, saved: copied.value } : { ...copy, error: copied.message };
    changed = true;
  }
  if (changed) writeStored(COPIES_KEY, copies);
  return copies;
}
