// The Lab's side of the Varodi Vezi, apart from its views: the designs sent
// from the AI Studio that wait for their import, the import form's choices,
// and the AI edits of a pack with the rule that makes a delivered one the cover.
import { joinActor } from "../../api/client";
import type { AssetLinkBody, ImportBody } from "../../api/lab";
import type {
  Category,
  Job,
  PackAsset,
  PackView,
  SizeChart,
  SeasonRecord,
} from "../../api/replies";
import type { LabDesign } from "../../shell/designJobs";

export type { LabDesign };

// "{garment} · {fabric} · {w}×{h}", each part only when known.
export function designLine(design: LabDesign): string {
  let line = design.garmentName ?? "";
  if (design.fabric) line += ` · ${design.fabric}`;
  if (design.width && design.height) line += ` · ${design.width}×${design.height}`;
  return line;
}

// The app layout's active season, else the first active one, else the first.
// Only the core's seasons count: a demo season's text id is none.
export function defaultSeasonId(
  seasons: SeasonRecord[],
  active: number | string | null | undefined,
): number | null {
  if (typeof active === "number") return active;
  const first = seasons.find((season) => season.status === "active") ?? seasons[0];
  return typeof first?.id === "number" ? first.id : null;
}

// The first category whose name holds the design's garment name (any case).
export function defaultCategoryId(
  categories: Category[],
  garmentName: string | null,
): number | null {
  if (!garmentName) return null;
  const wanted = garmentName.toLowerCase();
  return categories.find((category) => category.name.toLowerCase().includes(wanted))?.id ?? null;
}

// The chosen chart while it is listed, else the first, else none.
export function settleChart(charts: SizeChart[], chosen: number | null): number | null {
  if (chosen !== null && charts.some((chart) => chart.id === chosen)) return chosen;
  return charts[0]?.id ?? null;
}

export interface ImportChoice {
  seasonId: number;
  categoryId: number | null;
  chartId: number | null;
  styleName: string;
  styleCode: string;
}

export function importBody(jobId: number, choice: ImportChoice, actor: number | null): ImportBody {
  const body: ImportBody = { job_id: jobId, season_id: choice.seasonId };
  const name = choice.styleName.trim();
  const code = choice.styleCode.trim();
  if (name) body.style_name = name;
  if (code) body.style_code = code;
  if (choice.categoryId !== null) body.category_id = choice.categoryId;
  if (choice.chartId !== null) body.chart_id = choice.chartId;
  return joinActor(body, actor);
}

// The import reply's line for the Lab's message.
export function importMessage(reply: { already_imported?: boolean } | null | undefined): string {
  return reply?.already_imported
    ? "That design was already imported — opened its existing pack."
    : "Design imported — the pack now lives in the Lab ✓";
}

// A job's payload as an object: a JSON text is parsed; anything else is empty.
export function payloadOf(job: Job): Record<string, unknown> {
  const payload: unknown = job.payload;
  if (typeof payload === "string") {
    try {
      const parsed: unknown = JSON.parse(payload);
      return parsed && typeof parsed === "object" && !Array.isArray(parsed)
        ? (parsed as Record<string, unknown>)
        : {};
    } catch {
      return {};
    }
  }
  return payload && typeof payload === "object" && !Array.isArray(payload)
    ? (payload as Record<string, unknown>)
    : {};
}

// The AI edits of the pack in a jobs reply, by job id.
export function aiEditJobs(reply: unknown, packId: number): Job[] {
  const list = Array.isArray(reply) ? reply : (reply as { jobs?: unknown } | null)?.jobs;
  if (!Array.isArray(list)) return [];
  return (list as Job[])
    .filter((job) => {
      const payload = payloadOf(job);
      return payload.source === "AI edit" && payload.pack_id === packId;
    })
    .sort((a, b) => a.id - b.id);
}

export const isActive = (job: Job) => job.status === "queued" || job.status === "running";

const statusWords: Record<string, string> = {
  done: "Delivered ✓",
  cancelled: "Stopped",
  failed: "Failed",
  running: "Generating on this PC…",
};
export const aiEditStatusWord = (status: string) => statusWords[status] ?? "Queued";

const coverLinks = (doc: PackView) =>
  (doc.assets ?? []).filter((asset: PackAsset) => asset.role === "cover_render");

// The newest delivered edit, when the pack does not show it as a cover yet
// and it was not linked before: an older delivery never takes the cover back
// from a newer one, and each job is linked at most once.
export function editToLink(
  jobs: Job[],
  doc: PackView,
  linkedBefore: ReadonlySet<number>,
): Job | null {
  const done = jobs.filter((job) => job.status === "done");
  const newest = done[done.length - 1];
  if (!newest || linkedBefore.has(newest.id)) return null;
  return coverLinks(doc).some((asset) => asset.job_id === newest.id) ? null : newest;
}

// The new cover comes first among the cover links (the pack card and the PDF
// show the first), so it sorts before every one the pack has.
export function coverLinkBody(job: Job, doc: PackView, actor: number | null): AssetLinkBody {
  const orders = coverLinks(doc).map((asset) =>
    typeof asset.sort_order === "number" ? asset.sort_order : 0,
  );
  const body: AssetLinkBody = {
    job_id: job.id,
    role: "cover_render",
    sort_order: orders.length ? Math.min(...orders) - 1 : 0,
  };
  return joinActor(body, actor);
}
