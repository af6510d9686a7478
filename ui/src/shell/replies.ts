// The reply bodies of the routes whose answers the interface reads, as the
// core writes them. Routes whose answers no screen reads yet reply `unknown`.
import type { SeasonRecord } from "./seasons";
import type { UserRecord } from "./session";

// People, session and team

export interface UsersReply {
  users: UserRecord[];
}

export interface CanReply {
  can: boolean;
  actor_id: number;
  module: string;
  verb: string;
}

export interface SessionReply {
  enabled?: boolean;
  user?: UserRecord | null;
  must_change?: boolean;
}

export interface ModuleEntry {
  key: string;
  name: string;
  state: string;
}

export interface ModulesReply {
  modules: ModuleEntry[];
}

export interface Band {
  id: number;
  name: string;
  salary_minor: number | null;
  currency: string | null;
}

export interface Member {
  id: number;
  display_name: string;
  designation: string;
  band: string;
  salary_minor?: number | null;
  currency?: string | null;
  joined_date?: string | null;
  probation_ends?: string | null;
  designer_assignable: boolean;
  designs_count: number;
  user_id?: number | null;
  status: string;
}

export interface Grant {
  user_id: number;
  username: string;
  role: string;
  pay_visible: boolean;
}

export interface RoleBandsReply {
  role_bands: Band[];
}

export interface MembersReply {
  members: Member[];
  pay_visible: boolean;
}

export interface PayGrantsReply {
  grants: Grant[];
}

// Seasons, planner, categories and styles

export interface SeasonsReply {
  seasons: SeasonRecord[];
}

export interface Category {
  id: number;
  name: string;
  parent_id?: number | null;
  share_pct: number;
}

export interface CategoriesReply {
  categories: Category[];
}

export interface MixRow {
  category: Category;
  pieces: number;
  styles_count: number;
  subs: { category: Category; styles_count: number }[];
}

export interface Plan {
  season: SeasonRecord & { target_market?: string | null; unit_target?: number | null };
  unit_target: number | null;
  mix: MixRow[];
  mix_total_pct: number;
  mix_complete: boolean;
  allocated_total: number;
  styles_total: number;
  timeline: { key: string; label: string; date: string | null }[];
  social_start_date?: string | null;
}

export interface PlanReply {
  plan: Plan | null;
}

export interface Style {
  id: number;
  code: string;
  name: string;
  status: string;
}

export interface StylesReply {
  styles: Style[];
}

// Size charts

export type Cell = number | string;

export interface PomRow {
  code?: string;
  name?: string;
  method?: string;
  grade?: string;
  values?: Record<string, Cell>;
  vals?: Cell[];
  [key: string]: unknown;
}

export interface SizeChart {
  id: number;
  name: string;
  category_id?: number | null;
  unit: string;
  sizes: string[];
  poms: PomRow[];
  ratios: Record<string, number>;
  guide_id?: string | null;
  guide_name?: string | null;
  country?: string | null;
  version: number;
  updated_at?: string;
  archived: boolean | number;
}

export interface SizeChartsReply {
  size_charts: SizeChart[];
}

// Workspace

export interface BackupItem {
  file_name: string;
  valid?: boolean;
  created_at?: unknown;
  app_version?: unknown;
  bytes?: unknown;
}

export interface BackupsReply {
  backups: BackupItem[];
}

export interface RestoreMarker {
  backup_created_at?: unknown;
  source_file?: unknown;
}

export interface PendingRestoreReply {
  pending: RestoreMarker | null;
}

export interface UpdateState {
  available?: string | null;
  current?: string;
  download_url?: string | null;
  last_checked_at?: string | null;
  status?: string;
}

export interface SavedFile {
  path?: string;
  bytes?: number;
}

export interface BackupReply {
  backup: SavedFile | null;
}

export interface BundleReply {
  bundle: SavedFile | null;
}

// Models and the web-studio bridge

export type PackFileState = "missing" | "unverified" | "partial" | "verified";

export interface PackFile {
  path: string;
  bytes: number;
  state: PackFileState | string;
  downloaded?: number;
}

export interface ModelDownload {
  state?: "idle" | "running" | "failed" | "complete" | string;
  current_file?: string | null;
  current_bytes?: number;
  started_unix?: number | null;
  error?: { code?: string; message?: string } | null;
}

export interface ModelStatus {
  complete?: boolean;
  configured?: boolean;
  pack_version?: string;
  total_bytes?: number;
  downloaded_bytes?: number;
  verified_bytes?: number;
  files?: PackFile[];
  download?: ModelDownload;
}

export interface BridgeJob {
  active?: boolean;
  status?: string;
  source?: string;
  prompt?: string | null;
  garment?: string | null;
  bridge_job_id?: number | null;
  local_job_id?: number | null;
  job?: { status?: string; prompt?: string | null } | null;
}

// Generation jobs

export interface JobError {
  code?: string;
  message?: string;
}

export interface Job {
  id: number;
  kind: string;
  core: string;
  payload: Record<string, unknown> | null;
  status: string;
  // The engine's report of a finished design, or {error} of a failed or
  // retried job ({attempts, error} once the retries ran out).
  result: Record<string, unknown> | null;
  created_at: string;
  updated_at?: string;
}

export interface JobsReply {
  jobs: Job[];
}

export interface CancelReply {
  job: Job;
}

// Studio board

export interface BoardFile {
  id: number;
  kind: string;
  name: string;
  path: string;
  mime: string;
  bytes: number;
  created_at?: string;
  data_url?: string | null;
}

export interface BoardReply {
  files: BoardFile[];
}
