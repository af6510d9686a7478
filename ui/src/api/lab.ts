// Tech packs: the list, one pack and its edits, its versions and revisions,
// section saves, charts applied, linked assets and the import of a design.
import type * as R from "./replies";
import type * as B from "./labSectionBodies";
import {
  buildQuery,
  get,
  post,
  postAs,
  putAs,
  seg,
  type Actor,
  type Filters,
  type Id,
} from "./client";

export const techPacks = (filters: Filters = {}) =>
  get<R.TechPacksReply>(`/tech-packs${buildQuery(filters)}`);
export const techPack = (id: Id) => get<R.PackView>(`/tech-packs/${seg(id)}`);
// A style's pack; null when the style has none.
export const styleTechPack = (styleId: Id) =>
  get<R.PackView | null>(`/styles/${seg(styleId)}/tech-pack`);

// A style's pack made by hand: the pack record alone, with its starter size set.
export type PackRecord = Pick<
  R.PackView,
  | "id"
  | "style_id"
  | "source"
  | "status"
  | "locked"
  | "size_set"
  | "base_size"
  | "measurement_unit"
  | "measurement_condition"
  | "design_job_id"
  | "chart_id"
  | "compliance_mode"
  | "current_version_id"
  | "draft_version_no"
  | "created_at"
  | "updated_at"
  | "pack"
>;
export interface NewPackBody {
  chart_id?: number;
  source?: string;
  size_set?: string[];
  base_size?: string;
}
export const createTechPack = (styleId: Id, body: NewPackBody, actor: Actor) =>
  postAs<PackRecord>(actor, `/styles/${seg(styleId)}/tech-pack`, body);

// The pack's own fields the style overview edits.
export type PackHeaderBody = {
  base_size: string;
  measurement_condition: string | null;
  // The pack's own mode, the one its documents print; absent leaves it.
  compliance_mode?: string | null;
};
export const updateTechPack = (id: Id, body: PackHeaderBody, actor: Actor) =>
  putAs<Partial<R.PackView>>(actor, `/tech-packs/${seg(id)}`, body);
export const unlockTechPack = (id: Id, actor: Actor) =>
  postAs<R.PackView>(actor, `/tech-packs/${seg(id)}/unlock`);
// Approval for a purpose; it freezes a version when the pack has none that fits.
export const approveTechPack = (id: Id, body: { for: string }, actor: Actor) =>
  postAs<R.ApproveReply>(actor, `/tech-packs/${seg(id)}/approve`, body);
export const aiEditTechPack = (id: Id, body: { instruction: string }, actor: Actor) =>
  postAs<R.AiEditReply>(actor, `/tech-packs/${seg(id)}/ai-edit`, body);

export const techPackRevisions = (id: Id) =>
  get<R.RevisionsReply>(`/tech-packs/${seg(id)}/revisions`);
export const validateTechPack = (id: Id) => get<R.ValidateReply>(`/tech-packs/${seg(id)}/validate`);
export const freezeTechPackVersion = (id: Id, body: { change_summary?: string }, actor: Actor) =>
  postAs<R.FreezeReply>(actor, `/tech-packs/${seg(id)}/versions`, body);
export const techPackVersions = (id: Id) => get<R.VersionsReply>(`/tech-packs/${seg(id)}/versions`);
export const techPackVersion = (id: Id, versionId: Id) =>
  get<R.VersionReply>(`/tech-packs/${seg(id)}/versions/${seg(versionId)}`);

// Each section's save, by the route's last segment: the rows as its editor
// builds them.
export interface SectionBodies {
  // The section editors' rows, or the pack card's quick edit of the stored rows.
  bom: B.BomSaveBody | { bom: Record<string, unknown>[] };
  poms: B.PomSaveBody | { poms: Record<string, unknown>[] };
  construction: B.ConstructionSaveBody;
  artwork: B.ArtworkSaveBody;
  qc: B.QcSaveBody;
  schedule: B.ScheduleSaveBody;
  colourways: { colourways: Omit<R.Colourway, "id">[] };
  callouts: { callouts: Omit<R.Callout, "id">[] };
  details: Record<string, unknown>;
}
export type Section = keyof SectionBodies;
export const updatePackSection = <S extends Section>(
  id: Id,
  section: S,
  body: SectionBodies[S],
  actor: Actor,
) => putAs<R.PackView>(actor, `/tech-packs/${seg(id)}/${section}`, body);
// A point of measure graded from its base size, as a preview.
export interface RegradeBody {
  code: string;
  base_size: string;
  base_value?: number;
  grade_value: number | null;
  values: Record<string, number | null>;
}
export const regradePackPoms = (id: Id, body: RegradeBody, actor: Actor) =>
  postAs<R.RegradeReply>(actor, `/tech-packs/${seg(id)}/poms/regrade`, body);
export interface ApplyChartBody {
  chart_id: number;
  mode: string;
}
export const applySizeChart = (id: Id, body: ApplyChartBody, actor: Actor) =>
  postAs<R.AppliedChart>(actor, `/tech-packs/${seg(id)}/apply-chart`, body);
export interface AssetLinkBody {
  job_id: number;
  role: string;
  sort_order?: number;
  actor_id?: number;
}
// The body comes with actor_id joined by its builder (coverLinkBody) or its caller.
export const linkPackAsset = (id: Id, body: AssetLinkBody) =>
  post<R.PackView>(`/tech-packs/${seg(id)}/assets`, body);

export interface ImportBody {
  job_id: number;
  season_id: number;
  style_name?: string;
  style_code?: string;
  category_id?: number;
  chart_id?: number;
  actor_id?: number;
}
export const importLabDesign = (body: ImportBody) => post<R.ImportReply>("/lab/import", body);
