// The reply bodies of the routes whose answers the interface reads, as the
// core writes them. Routes whose answers no screen reads yet reply `unknown`.

// People, session and team

export interface UserRecord {
  id: number;
  username: string;
  role: string;
  is_ceo?: boolean;
  must_change?: boolean;
  disabled?: boolean;
  created_at?: string;
}

export interface UsersReply {
  users: UserRecord[];
}

export interface CanReply {
  can: boolean;
  actor_id: number;
  module: string;
  verb: string;
}

// GET /session/me; a sign-in adds the session's token, a sign-out says so.
export interface SessionReply {
  enabled?: boolean;
  user?: UserRecord | null;
  must_change?: boolean;
  token?: string;
  signed_out?: boolean;
  ok?: boolean;
}

export interface ModuleEntry {
  key: string;
  state: string;
  switched_off: boolean;
}

export interface ModulesReply {
  modules: ModuleEntry[];
}

export interface Band {
  id: number;
  name: string;
  salary_minor: number | null;
  currency: string | null;
  sort_order: number;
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
  created_at?: string;
}

export interface Grant {
  user_id: number;
  username: string;
  role: string;
  pay_visible: boolean;
}

// A pay-visibility change: whom it is for and what it is now.
export interface GrantChange {
  user_id: number;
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

// A season as the season list reads it.
export interface SeasonRecord {
  id: number | string;
  name: string;
  kind?: string | null;
  showroom_date?: string | null;
  showroomDate?: string | null;
  status: string;
  stylesCount?: number;
  styles_count?: number;
  [key: string]: unknown;
}

export interface SeasonsReply {
  seasons: SeasonRecord[];
}

export interface Category {
  id: number;
  name: string;
  parent_id?: number | null;
  share_pct: number;
  archived?: boolean;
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
  season_id: number;
  category_id: number | null;
  target_price: number | null;
  moq_per_colour: number | null;
  lead_days: number | null;
  created_at: string;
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
  path?: string;
  valid?: boolean;
  created_at?: unknown;
  app_version?: unknown;
  schema_version?: string;
  bytes?: unknown;
}

export interface BackupsReply {
  backups: BackupItem[];
}

export interface RestoreMarker {
  backup_created_at?: unknown;
  backup_app_version?: string;
  backup_schema_version?: string;
  source_file?: unknown;
  staged_at?: string;
}

// A restore staged or given up: the marker's fields and what happens next.
export interface RestoreStaged extends RestoreMarker {
  staged?: boolean;
  restart_required?: boolean;
  // Another program has the workspace open: the restore waits until it closes.
  waits_for_other_program?: boolean;
  // A cancel answers with what is pending now (nothing).
  pending?: RestoreMarker | null;
}

export interface PendingRestoreReply {
  pending: RestoreMarker | null;
  // A waiting restore is applied only by a program alone on the workspace.
  waits_for_other_program: boolean;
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
  file_name?: string;
  app_version?: string;
  created_at?: string;
  schema_version?: string;
  file_count?: number;
  includes_models?: boolean;
  sha256?: string;
  generated_at?: string;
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

// Tech packs

export type Point = [number, number];

export interface FlatView {
  outline?: Point[] | Point[][];
  details?: (Point[] | { pts?: Point[]; dash?: boolean; closed?: boolean })[];
  circles?: [number, number, number][];
}

export interface FlatGeometry {
  front?: FlatView;
  back?: FlatView;
}

export interface PackVersion {
  id: number;
  version_no?: number;
  version_label?: string | null;
  base_size?: string | null;
  is_frozen?: boolean;
  is_working?: boolean;
  issued_at?: string | null;
  lifecycle_status?: string | null;
  created_at?: string | null;
  change_summary?: string | null;
  snapshot_hash?: string | null;
  tech_pack_id?: number;
  source?: string | null;
  size_set?: string[];
  chart_id?: number | null;
  chart_name?: string | null;
  chart_version?: number | null;
  created_by_user_id?: number | null;
  locked_at?: string | null;
  pdf_asset_id?: number | null;
  superseded_by_version_id?: number | null;
}

export interface Colourway {
  id?: number;
  name?: string | null;
  standard_system?: string | null;
  standard_code?: string | null;
  hex?: string | null;
  swatch_asset_id?: number | null;
  swatch_ref?: string | null;
  lab_dip_a_status?: string | null;
  lab_dip_b_status?: string | null;
  lab_dip_c_status?: string | null;
  lab_dip_note?: string | null;
  shade_tolerance?: string | null;
  is_primary?: boolean;
  sort_order?: number;
}

export interface Pom {
  id?: number;
  code?: string | null;
  name?: string | null;
  method?: string | null;
  unit?: string | null;
  base_size?: string | null;
  tolerance_value?: number | string | null;
  tolerance_unit?: string | null;
  grade_value?: number | string | null;
  grade_rule?: string | null;
  graded?: boolean;
  half_measure?: boolean;
  pom_kind?: string | null;
  measurement_condition?: string | null;
  values?: Record<string, number | string | null>;
  display_values?: Record<string, string | null>;
  diagram_view?: string | null;
  diagram_x?: number | string | null;
  diagram_y?: number | string | null;
  diagram_x2?: number | string | null;
  diagram_y2?: number | string | null;
  diagram_label_side?: string | null;
  sort_order?: number;
}

export interface BomLine {
  id?: number;
  line_code?: string | null;
  group_name?: string | null;
  component?: string | null;
  specification?: string | null;
  composition?: string | null;
  gsm?: number | string | null;
  colour?: string | null;
  colourway_id?: number | string | null;
  supplier_name?: string | null;
  supplier_ref?: string | null;
  vendor_id?: number | string | null;
  placement?: string | null;
  consumption_per_pc?: number | string | null;
  unit?: string | null;
  colour_mode?: string | null;
  fabric_construction?: string | null;
  finish?: string | null;
  gsm_tolerance?: number | string | null;
  shrinkage_limit_pct?: number | string | null;
  dimension_spec?: string | null;
  swatch_ref?: string | null;
  wastage_pct?: number | string | null;
  unit_cost_minor?: number | null;
  line_total_minor?: number | null;
  currency?: string | null;
  approval_status?: string | null;
  sort_order?: number;
}

export interface ConstructionOp {
  id?: number;
  op_no?: number | string | null;
  operation?: string | null;
  stitch_type?: string | null;
  iso_stitch_class?: string | null;
  spi?: number | string | null;
  spi_tolerance?: number | string | null;
  finished_dimension?: string | null;
  seam_allowance_value?: number | string | null;
  seam_allowance_unit?: string | null;
  thread_bom_line_id?: number | string | null;
  machine?: string | null;
  specification?: string | null;
  critical?: boolean;
  sort_order?: number;
}

export interface Callout {
  id?: number;
  callout_code?: string | null;
  view?: string | null;
  feature?: string | null;
  construction_op_id?: number | string | null;
  bom_line_ids?: number[];
  asset_id?: number | string | null;
  x?: number | string | null;
  y?: number | string | null;
  note?: string | null;
  sort_order?: number;
}

export interface PackAsset {
  link_id?: number;
  asset_id: number;
  role?: string | null;
  caption?: string | null;
  original_name?: string | null;
  path?: string | null;
  job_id?: number | null;
  sort_order?: number | null;
  kind?: string | null;
  mime?: string | null;
  bytes?: number | null;
  sha256?: string | null;
}

export interface ArtworkPlacement {
  id?: number;
  technique?: string | null;
  motif_name?: string | null;
  motif_asset_id?: number | string | null;
  width_value?: number | string | null;
  height_value?: number | string | null;
  size_unit?: string | null;
  placement_text?: string | null;
  anchor_landmark?: string | null;
  distance_from_landmark?: number | string | null;
  placement_tolerance?: number | string | null;
  size_tolerance_pct?: number | string | null;
  colour_count?: number | string | null;
  colour_refs?: string | null;
  same_all_sizes?: boolean;
  durability?: string | null;
  stitch_count_est?: number | string | null;
  backing?: string | null;
  sort_order?: number;
}

export interface QcCheckpoint {
  id?: number;
  stage?: string | null;
  checkpoint?: string | null;
  critical?: boolean;
  sort_order?: number;
}

export interface LabTest {
  id?: number;
  test_name?: string | null;
  method_standard?: string | null;
  requirement?: string | null;
  applies_to?: string | null;
  result_status?: string | null;
  result_value?: string | null;
  sort_order?: number;
}

export interface ScheduleMilestone {
  id?: number;
  milestone?: string | null;
  planned_date?: string | null;
  actual_date?: string | null;
  status?: string | null;
  note?: string | null;
  deliverables?: string | null;
  owner?: string | null;
  sort_order?: number;
}

// A stored technical-pack PDF, as the export route and the export list give it.
export interface PackExport {
  asset_id: number;
  version_id?: number | null;
  version_label?: string | null;
  commercial?: boolean;
  watermarked?: boolean;
  fingerprint?: string | null;
  file_name?: string | null;
  path?: string | null;
  bytes?: number | null;
  sha256?: string | null;
  created_at?: string | null;
  superseded?: boolean;
  pack_id?: number;
  snapshot_hash?: string | null;
  supersedes_asset_id?: number | null;
}

export interface PackExportsReply {
  exports: PackExport[];
}

export interface PackExportReply {
  export: PackExport;
}

// A pack's sign-off: a lifecycle stage decided, by whom.
export interface PackSignOff {
  id: number;
  stage?: string | null;
  decision?: string | null;
  note?: string | null;
  created_at?: string | null;
  actor_name_snapshot?: string | null;
  actor_role?: string | null;
}

export interface ValidationReport {
  ready?: boolean;
  blockers?: unknown[];
  warnings?: unknown[];
}

export interface ValidateReply {
  validation?: ValidationReport;
}

// An approval: the version it froze for the purpose and the pack after it.
export interface ApproveReply {
  frozen_version?: PackVersion;
  tech_pack?: PackView;
}

export interface AiEditReply {
  note?: string;
  job: Job;
}

// The version frozen and the pack as it stands after it.
export interface FreezeReply {
  frozen_version: PackVersion;
  tech_pack: PackView;
}

// The graded values of the regrade preview, by size.
export interface RegradeReply {
  code: string;
  base_size: string;
  base_value: number;
  grade_value: number;
  values?: Record<string, number>;
}

export interface PackStyle {
  id?: number;
  name?: string | null;
  code?: string | null;
  season_id?: number | null;
  category_id?: number | null;
  target_price?: number | null;
  moq_per_colour?: number | null;
  lead_days?: number | null;
  status?: string | null;
  created_at?: string | null;
}

// The pack view: the pack record's fields beside the working version's sections.
export interface PackView {
  id: number;
  style_id?: number;
  source?: string | null;
  status?: string | null;
  locked?: boolean;
  size_set?: string[];
  base_size?: string | null;
  measurement_unit?: string | null;
  measurement_condition?: string | null;
  design_job_id?: number | null;
  style?: PackStyle | null;
  version?: PackVersion;
  colourways?: Colourway[];
  poms?: Pom[];
  bom?: BomLine[];
  construction?: ConstructionOp[];
  callouts?: Callout[];
  details?: Record<string, unknown> & { production_ratio?: unknown; care_text_en?: string | null };
  approvals?: PackSignOff[];
  assets?: PackAsset[];
  artwork?: ArtworkPlacement[];
  qc_checkpoints?: QcCheckpoint[];
  lab_tests?: LabTest[];
  schedule?: ScheduleMilestone[];
  validation?: ValidationReport;
  garment_class?: string;
  flat_geometry?: FlatGeometry | null;
  chart_id?: number | null;
  compliance_mode?: string | null;
  current_version_id?: number;
  draft_version_no?: number;
  created_at?: string;
  updated_at?: string;
  // The pack's own record (without its sections).
  pack?: Record<string, unknown>;
}

// A size chart applied: the pack, and the chart cells that held no number
// ("{row}, size {size}: \"{text}\"", "{row}, grade: …"), left out of the copy.
export interface AppliedChart extends PackView {
  chart_cells_left_out: string[];
}

// The import of a Studio design: the pack made (or the one made before).
export interface ImportReply {
  already_imported?: boolean;
  reused_pack?: boolean;
  tech_pack?: PackView | null;
  style?: Style;
}

export interface PackRow {
  id: number;
  style_id: number;
  style_code?: string | null;
  style_name?: string | null;
  season_id?: number | null;
  source?: string | null;
  status?: string | null;
  locked?: boolean;
  version_id?: number;
  version_no?: number;
  version_label?: string | null;
  chart_name?: string | null;
  updated_at?: string | null;
  blockers?: number;
  warnings?: number;
}

export interface TechPacksReply {
  tech_packs: PackRow[];
}

export interface VersionsReply {
  versions: PackVersion[];
}

export interface Revision {
  id?: number;
  tech_pack_id?: number;
  actor_role?: string | null;
  actor_user_id?: number | null;
  snapshot_hash?: string | null;
  created_at?: string | null;
  note?: string | null;
  section?: string | null;
  version?: string | null;
  version_id?: number | null;
  event_type?: string | null;
  field_summary?: Record<string, unknown> | null;
}

export interface RevisionsReply {
  revisions: Revision[];
}

export interface VersionReply {
  version: PackVersion;
  // The sealed snapshot as its canonical text.
  snapshot: unknown;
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

// Costing

export interface CostLine {
  id?: number;
  line_type: string;
  description: string;
  bom_line_id: number | null;
  bom_line_code: string | null;
  consumption: number | null;
  unit: string | null;
  wastage_pct: number | null;
  unit_cost_minor: number | null;
  amount_minor: number | null;
  supplier_name: string | null;
  sort_order: number;
  cost_sheet_id?: number;
  vendor_id?: number | null;
}

export interface CostSheet {
  id: number;
  sheet_no: number;
  status: string;
  currency: string | null;
  version_id: number | null;
  updated_at: string;
  approved_at: string | null;
  stale: boolean;
  stale_reason: string | null;
  quantity_basis: number | null;
  overhead_per_pc_minor: number | null;
  overhead_base_per_pc_minor: number | null;
  overhead_base_volume: number | null;
  user_volume: number | null;
  price_factor_bps: number | null;
  sell_through_bps: number | null;
  direct_cost_minor: number | null;
  total_cost_per_pc_minor: number | null;
  suggested_price_minor: number | null;
  margin_bps: number | null;
  target_price_minor: number | null;
  // Only after a creation or approval that left a target price uncopied.
  target_price_note?: string;
  lines: CostLine[];
  style_id?: number;
  tech_pack_id?: number | null;
  created_at?: string;
  created_by_user_id?: number | null;
  approved_by_user_id?: number | null;
  moq_per_colour_snapshot?: number | null;
  source_bom_hash?: string | null;
}

export interface CostSheetsReply {
  cost_sheets: CostSheet[];
}

export interface CostSummary {
  target_price_minor: number | null;
  currency: string | null;
  latest_approved: {
    total_cost_per_pc_minor: number | null;
    suggested_price_minor: number | null;
    currency: string | null;
  } | null;
  stale_drafts: number;
  draft_sheets: number;
  sheet_count: number;
  style_code: string;
  style_id: number;
}

// Vendors

export interface Vendor {
  id: number;
  name: string;
  kind: string | null;
  stage: string;
  blacklisted: boolean;
  created_at: string;
  source: string;
  service_id: number | null;
  city: string | null;
  country: string | null;
  capabilities: string | null;
  capacity: string | null;
  sample_cost: number | null;
  rate: string | null;
  pay_basis: string | null;
  synced_at: string | null;
}

export interface VendorsReply {
  vendors: Vendor[];
}

export interface VendorSyncReply {
  vendors?: Vendor[];
  synced?: number;
  unlisted?: number;
}

export interface VendorQcEvent {
  id: number;
  vendor_id: number;
  style_id: number | null;
  result: string;
  aql_level: string | null;
  note: string | null;
  created_at: string;
}

export interface VendorQcHistory {
  events: VendorQcEvent[];
  fail_count: number;
}

export interface VendorQcRecorded {
  event_id: number;
  fail_count: number;
  blacklisted_now: boolean;
  vendor: Vendor;
}

// Quotation packets

export interface PacketRow {
  id: number;
  packet_no: string;
  packet_type: string;
  status: string;
  quantity_total: number | null;
}

export interface QuantityRow {
  id?: number;
  colourway_id: number | null;
  colourway_name?: string | null;
  size_label: string;
  ratio: number | null;
  quantity: number | null;
}

export interface Quote {
  id: number;
  unit_cost_minor: number | null;
  currency?: string | null;
  // Set by the core when the quote's currency is not the packet's.
  currency_mismatch?: boolean;
  total_cost_minor?: number | null;
  lead_days?: number | null;
  moq?: number | null;
  note?: string | null;
  received_at?: string;
  rfq_recipient_id?: number;
  valid_until?: string | null;
}

// The core writes a dispatch as {outbox, sync}; older forms put the outbox's
// members on the dispatch itself. Both read the same here.
export interface Dispatch {
  outbox_id?: number | null;
  state?: string | null;
  service_job_id?: string | null;
  last_error?: string | null;
  outbox?: {
    state?: string | null;
    service_job_id?: string | null;
    last_error?: string | null;
  } | null;
  sync?: { last_synced_at?: string | null } | null;
}

export interface Recipient {
  id: number;
  vendor_id: number;
  vendor_name_snapshot: string;
  vendor_kind_snapshot?: string | null;
  status: string;
  fee_minor?: number | null;
  sent_at?: string | null;
  error?: string | null;
  external_job_id?: string | null;
  external_ref?: string | null;
  currency?: string | null;
  responded_at?: string | null;
  rfq_packet_id?: number;
  created_at?: string;
  updated_at?: string;
  quotes?: Quote[];
  dispatch?: Dispatch | null;
}

export interface PacketView extends PacketRow {
  version_id?: number | null;
  version_label?: string | null;
  version_lifecycle_status?: string | null;
  currency?: string | null;
  cost_sheet?: {
    sheet_no: number;
    status: string;
    total_cost_per_pc_minor: number | null;
    currency?: string | null;
  } | null;
  snapshot_hash?: string | null;
  pack_snapshot_hash?: string | null;
  quantities?: QuantityRow[];
  terms?: string | null;
  notes?: string | null;
  response_due_date?: string | null;
  pdf_asset_id?: number | null;
  recipients?: Recipient[];
  events?: PacketEvent[];
  cost_sheet_id?: number | null;
  created_at?: string;
  updated_at?: string;
  created_by_user_id?: number | null;
  style?: { id: number; code: string; name: string };
  style_id?: number;
  tech_pack_id?: number;
}

export interface PacketEvent {
  id: number;
  created_at: string;
  event_type: string;
  status?: string | null;
  actor_id?: number | null;
  recipient_id?: number | null;
  detail?: Record<string, unknown> | null;
}

// A packet's PDF as exported.
export interface PacketExport extends PackExport {
  packet_id: number;
  packet_no: string;
  packet_hash: string;
}

export interface SendSummary {
  confirmed?: number;
  still_queued?: number;
  failed?: number;
  note?: string | null;
}

export interface SyncSummary {
  confirmed?: number;
  status_synced?: number;
  quotes_synced?: number;
  still_queued?: number;
  note?: string | null;
}

export interface OutboxRow {
  id: number;
  recipient_id: number | null;
}

export interface ThreadMessage {
  id: number;
  sender: string;
  created_at: string;
  body: string;
}

export interface Thread {
  service_job_id?: string | null;
  messages?: ThreadMessage[];
}
