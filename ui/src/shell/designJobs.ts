// The AI Studio's rules, apart from its views: the settings checks, the
// prompt, the payload of a design job, and how a listed job reads.
import type { Job, JobError } from "../api/replies";
import { readNumber } from "../api/money";
import { readStored, writeStored } from "./storage";
import { templateOf, type Swatch } from "./studioCatalogue";

export const DESIGN_KIND = "design";
export const DESIGN_CORE = "LMR·D1";

// Finished Studio designs: what a marketing copy or a social post may take as
// its picture.
export function finishedDesigns(jobs: readonly Job[]): Job[] {
  return jobs.filter((job) => job.kind === DESIGN_KIND && job.status === "done");
}

export interface SettingsText {
  seed: string;
  steps: string;
  guidance: string;
  cnScale: string;
}

export interface SettingsValues {
  seed: number;
  steps: number;
  guidance: number;
  cnScale: number;
}

// A typed setting as a number; an empty text reads as 0. Read as a plain
// decimal, so "0x10" or "1e1" is refused (NaN) rather than taken for 16 or 10.
const numberOf = (text: string) => {
  const reading = readNumber(text);
  if (!reading.ok) return Number.NaN;
  return reading.value ?? 0;
};
const wholeIn = (n: number, low: number, high: number) =>
  Number.isInteger(n) && n >= low && n <= high;
const within = (n: number, low: number, high: number) =>
  Number.isFinite(n) && n >= low && n <= high;

// The first refusal of the brief and settings, in the order the user meets them.
export function checkDesign(
  brief: string,
  settings: SettingsText,
): { error: string } | { values: SettingsValues } {
  if (brief.trim() === "")
    return { error: "Describe the design first — the brief is the engine's prompt." };
  const values = {
    seed: numberOf(settings.seed),
    steps: numberOf(settings.steps),
    guidance: numberOf(settings.guidance),
    cnScale: numberOf(settings.cnScale),
  };
  if (!wholeIn(values.seed, 0, 2 ** 31 - 1))
    return { error: "Seed must be a whole number in [0, 2^31)." };
  if (!wholeIn(values.steps, 5, 50)) return { error: "Steps must be a whole number in [5, 50]." };
  if (!within(values.guidance, 1, 15)) return { error: "Guidance must be a number in [1, 15]." };
  if (!within(values.cnScale, 0, 2))
    return { error: "Control strength must be a number in [0, 2]." };
  return { values };
}

export function studioPrompt(brief: string, swatch: Swatch | null): string {
  const base = brief.trim();
  if (!swatch) return base;
  return `${base} | fabric: ${swatch.fabric || swatch.name}, ${swatch.gsm} GSM, ${swatch.composition}`;
}

// The settings slow the render down past the locked recipe.
export function slowerThanRecipe(steps: string, width: number, height: number): boolean {
  return numberOf(steps) > 15 || width * height > 768 * 512;
}

const two = (n: number) => String(n).padStart(2, "0");

// "design-YYYYMMDD-HHMMSS.png" of the local time.
export function designFileName(at: Date): string {
  const day = `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}`;
  const time = `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
  return `design-${day}-${time}.png`;
}

// Two designs queued within one second would share a name, and the second
// render would overwrite the first: a later one gets "-2", "-3" ...
export function freeDesignName(name: string, jobs: Job[]): string {
  const taken = new Set(
    jobs
      .map((job) =>
        String(job.payload?.output_path ?? "")
          .split(/[\\/]/)
          .pop(),
      )
      .filter((base) => base),
  );
  if (!taken.has(name)) return name;
  const stem = name.replace(/\.png$/, "");
  for (let n = 2; ; n += 1) {
    const candidate = `${stem}-${n}.png`;
    if (!taken.has(candidate)) return candidate;
  }
}

// The folder and name joined without the desktop's path join.
export function joinPlain(folder: string, name: string): string {
  const trimmed = folder.replace(/[\\/]+$/, "");
  return `${trimmed}${folder.includes("\\") ? "\\" : "/"}${name}`;
}

export interface DesignChoice {
  prompt: string;
  negative: string;
  // The file in the workspace's generations folder, when the page knows that
  // folder; otherwise the core names one there.
  outputPath: string | null;
  values: SettingsValues;
  width: number;
  height: number;
  override: string;
  garment: string;
}

export function designPayload(choice: DesignChoice): Record<string, unknown> {
  const payload: Record<string, unknown> = {
    prompt: choice.prompt,
    negative: choice.negative.trim(),
    seed: choice.values.seed,
    steps: choice.values.steps,
    guidance: choice.values.guidance,
    cn_scale: choice.values.cnScale,
    width: choice.width,
    height: choice.height,
  };
  if (choice.outputPath) payload.output_path = choice.outputPath;
  const override = choice.override.trim();
  if (override) payload.control_image = override;
  else payload.garment = choice.garment;
  return payload;
}

// The title and fabric a prompt carries: the part before a "| fabric:" marker
// (any case, spaces allowed after the bar) and the part after it.
export function titleAndFabric(prompt: string): { title: string; fabric: string | null } {
  const marker = /\|\s*fabric:/i;
  const found = marker.exec(prompt);
  if (!found) return { title: prompt.trim() || "AI Design", fabric: null };
  const title = prompt.slice(0, found.index).trim() || "AI Design";
  const after = prompt.slice(found.index + found[0].length);
  const next = marker.exec(after);
  const fabric = (next ? after.slice(0, next.index) : after).trim();
  return { title, fabric: fabric || null };
}

// The design jobs of the Varodi Vezi in a jobs reply, newest first.
export function designJobs(reply: unknown): Job[] {
  const list = Array.isArray(reply) ? reply : (reply as { jobs?: unknown } | null)?.jobs;
  if (!Array.isArray(list)) return [];
  return (list as Job[])
    .filter((job) => job && job.kind === DESIGN_KIND && job.core === DESIGN_CORE)
    .sort((a, b) => b.id - a.id);
}

export function putFirst(jobs: Job[], job: Job): Job[] {
  return [job, ...jobs.filter((listed) => listed.id !== job.id)];
}

const statusWords: Record<string, string> = {
  queued: "Queued",
  running: "Generating…",
  done: "Done",
  failed: "Failed",
  cancelled: "Stopped",
};

export const statusWord = (status: string) => statusWords[status] ?? status;

const text = (value: unknown) => (typeof value === "string" ? value : "");
const numeric = (value: unknown) =>
  typeof value === "number" && Number.isFinite(value) ? value : null;

export function resultError(job: Job): JobError | null {
  const error = job.result?.error;
  if (!error || typeof error !== "object") return null;
  return error as JobError;
}

export const errorText = (error: JobError) => `${text(error.message)} (${text(error.code)})`;

// How many runs the worker gave the job before it stopped retrying.
export function attemptsOf(job: Job): number | null {
  return numeric(job.result?.attempts);
}

export const isWebStudio = (job: Job) => job.payload?.source === "Web Studio";
export const outputOf = (job: Job) => text(job.result?.output) || null;
export const promptOf = (job: Job) => text(job.payload?.prompt);
export const garmentNameOf = (job: Job) => templateOf(job.payload?.garment)?.name ?? null;

// A value of the engine's report, else the one the job asked for.
function reported(job: Job, key: string): number | null {
  return numeric(job.result?.[key]) ?? numeric(job.payload?.[key]);
}

// "{width}×{height} · seed {seed} · {steps} steps", with the render's seconds
// when the engine reported them and they are wanted.
export function renderLine(job: Job, withSeconds = true): string {
  const line = `${reported(job, "width") ?? "?"}×${reported(job, "height") ?? "?"} · seed ${reported(job, "seed") ?? "?"} · ${
    reported(job, "steps") ?? "?"
  } steps`;
  const seconds = numeric(job.result?.seconds);
  return seconds === null || !withSeconds ? line : `${line} · ${seconds}s`;
}

// A finished design waiting in the Tech Pack Lab for its import.
export interface LabDesign {
  jobId: number;
  path: string;
  title: string;
  fabric: string | null;
  garmentName: string | null;
  width: number | null;
  height: number | null;
  createdAt: string;
  sentAt: string;
}

export function labDesignOf(job: Job, sentAt: Date): LabDesign | null {
  const path = outputOf(job);
  if (!path) return null;
  const { title, fabric } = titleAndFabric(promptOf(job));
  return {
    jobId: job.id,
    path,
    title,
    fabric,
    garmentName: garmentNameOf(job),
    width: numeric(job.result?.width),
    height: numeric(job.result?.height),
    createdAt: job.created_at,
    sentAt: sentAt.toISOString(),
  };
}

export function putLabDesign(list: LabDesign[], design: LabDesign): LabDesign[] {
  return [design, ...list.filter((entry) => entry.jobId !== design.jobId)];
}

// The designs sent to the Lab, kept on this computer until their import.
export const LAB_DESIGNS_KEY = "lmr.lab.designs";

// The stored list, newest first; anything but an array reads as empty.
export function readLabDesigns(): LabDesign[] {
  const stored = readStored<unknown>(LAB_DESIGNS_KEY, []);
  return Array.isArray(stored) ? (stored as LabDesign[]) : [];
}

export function writeLabDesigns(list: LabDesign[]): void {
  writeStored(LAB_DESIGNS_KEY, list);
}

export function removeLabDesign(jobId: number): void {
  writeLabDesigns(readLabDesigns().filter((design) => design.jobId !== jobId));
}
