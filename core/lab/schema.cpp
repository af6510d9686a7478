/*
 * Defines the tables of the tech pack store and the steps that bring a workspace up to them.
 * area_schema hands the SQL texts and functions to the migration code, sorted by stage: first
 * version, move to version 2, and every start. A pack owns numbered versions, and the content
 * tables hang on a version rather than on the pack. Content rows also refer to each other, so with
 * foreign keys enforced they go in as colourways, BOM lines, construction operations, then
 * callouts and their BOM links, and come out in the reverse order.
 */
#include "lab/schema.hpp"

#include "db/migrations.hpp"
#include "lab/legacy_pack_migration.hpp"
#include "lab/pom_value_repair.hpp"

namespace loomaris::lab {

namespace {

// Created here in their first-version shape; the move to version 2 appends
// the rest, so an old and a new workspace end with the same columns in the
// same order.
const char* const kFirstVersionTables = R"SQL(
CREATE TABLE tech_packs (
  id INTEGER PRIMARY KEY,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  chart_id INTEGER REFERENCES size_charts(id),
  source TEXT NOT NULL DEFAULT 'ai',
  status TEXT NOT NULL DEFAULT 'Draft',
  size_set_json TEXT NOT NULL DEFAULT '[]',
  pack_json TEXT NOT NULL DEFAULT '{}',
  locked INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE tech_pack_revisions (
  id INTEGER PRIMARY KEY,
  tech_pack_id INTEGER NOT NULL REFERENCES tech_packs(id),
  version TEXT NOT NULL,
  note TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// The versioned tech pack tables, created in the move from version 1 to 2.
// Columns introduced after version 2 are appended at every start
// (kChildColumns), not declared here.
const char* const kVersion2Tables = R"SQL(
CREATE TABLE IF NOT EXISTS tech_pack_versions (
  id INTEGER PRIMARY KEY,
  tech_pack_id INTEGER NOT NULL REFERENCES tech_packs(id),
  version_no INTEGER NOT NULL,
  version_label TEXT NOT NULL,
  lifecycle_status TEXT NOT NULL,
  source TEXT NOT NULL,
  chart_id INTEGER REFERENCES size_charts(id),
  chart_version INTEGER,
  chart_name TEXT,
  base_size TEXT,
  size_set_json TEXT NOT NULL DEFAULT '[]',
  snapshot_json TEXT NOT NULL DEFAULT '{}',
  snapshot_hash TEXT NOT NULL DEFAULT '',
  change_summary TEXT NOT NULL DEFAULT '',
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  issued_at TEXT,
  locked_at TEXT,
  superseded_by_version_id INTEGER REFERENCES tech_pack_versions(id),
  pdf_asset_id INTEGER REFERENCES assets(id),
  UNIQUE (tech_pack_id, version_no)
);
CREATE TABLE IF NOT EXISTS tech_pack_assets (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  asset_id INTEGER NOT NULL REFERENCES assets(id),
  role TEXT NOT NULL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  caption TEXT,
  UNIQUE (version_id, asset_id, role)
);
CREATE TABLE IF NOT EXISTS tech_pack_colourways (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  sort_order INTEGER NOT NULL DEFAULT 0,
  name TEXT NOT NULL,
  standard_system TEXT,
  standard_code TEXT,
  hex TEXT,
  swatch_asset_id INTEGER REFERENCES assets(id),
  swatch_ref TEXT,
  lab_dip_a_status TEXT NOT NULL DEFAULT 'not_submitted',
  lab_dip_b_status TEXT NOT NULL DEFAULT 'not_submitted',
  lab_dip_c_status TEXT NOT NULL DEFAULT 'not_submitted',
  lab_dip_note TEXT,
  is_primary INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tech_pack_poms (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  method TEXT NOT NULL DEFAULT '',
  unit TEXT NOT NULL DEFAULT 'in',
  base_size TEXT NOT NULL DEFAULT '',
  tolerance_value REAL,
  tolerance_unit TEXT,
  grade_value REAL,
  grade_rule TEXT,
  graded INTEGER NOT NULL DEFAULT 1,
  measurement_condition TEXT,
  diagram_view TEXT,
  diagram_x REAL,
  diagram_y REAL,
  diagram_x2 REAL,
  diagram_y2 REAL,
  diagram_label_side TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE (version_id, code)
);
CREATE TABLE IF NOT EXISTS tech_pack_pom_values (
  id INTEGER PRIMARY KEY,
  pom_id INTEGER NOT NULL REFERENCES tech_pack_poms(id),
  size_label TEXT NOT NULL,
  value REAL NOT NULL,
  display_value TEXT,
  UNIQUE (pom_id, size_label)
);
CREATE TABLE IF NOT EXISTS tech_pack_bom_lines (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  line_code TEXT NOT NULL,
  group_name TEXT NOT NULL,
  component TEXT NOT NULL,
  specification TEXT NOT NULL DEFAULT '',
  composition TEXT,
  gsm REAL,
  colour TEXT,
  colourway_id INTEGER REFERENCES tech_pack_colourways(id),
  supplier_name TEXT,
  vendor_id INTEGER REFERENCES vendors(id),
  placement TEXT NOT NULL DEFAULT '',
  consumption_per_pc REAL,
  unit TEXT NOT NULL DEFAULT '',
  wastage_pct REAL NOT NULL DEFAULT 0,
  unit_cost_minor INTEGER,
  currency TEXT,
  swatch_ref TEXT,
  approval_status TEXT NOT NULL DEFAULT 'pending',
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE (version_id, line_code)
);
CREATE TABLE IF NOT EXISTS tech_pack_construction_ops (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  op_no INTEGER NOT NULL,
  operation TEXT NOT NULL,
  stitch_type TEXT,
  spi REAL,
  seam_allowance_value REAL,
  seam_allowance_unit TEXT,
  thread_bom_line_id INTEGER REFERENCES tech_pack_bom_lines(id),
  machine TEXT,
  specification TEXT,
  critical INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE (version_id, op_no)
);
CREATE TABLE IF NOT EXISTS tech_pack_callouts (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  callout_code TEXT NOT NULL,
  asset_id INTEGER REFERENCES assets(id),
  view TEXT NOT NULL,
  feature TEXT NOT NULL,
  construction_op_id INTEGER REFERENCES tech_pack_construction_ops(id),
  x REAL,
  y REAL,
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE (version_id, callout_code)
);
CREATE TABLE IF NOT EXISTS tech_pack_callout_bom_lines (
  callout_id INTEGER NOT NULL REFERENCES tech_pack_callouts(id),
  bom_line_id INTEGER NOT NULL REFERENCES tech_pack_bom_lines(id),
  PRIMARY KEY (callout_id, bom_line_id)
);
CREATE TABLE IF NOT EXISTS tech_pack_artwork_placements (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  technique TEXT NOT NULL,
  motif_name TEXT,
  motif_asset_id INTEGER REFERENCES assets(id),
  width_value REAL,
  height_value REAL,
  size_unit TEXT,
  placement_text TEXT,
  anchor_landmark TEXT,
  distance_from_landmark REAL,
  placement_tolerance REAL,
  size_tolerance_pct REAL,
  same_all_sizes INTEGER NOT NULL DEFAULT 1,
  durability TEXT,
  stitch_count_est INTEGER,
  backing TEXT
);
CREATE TABLE IF NOT EXISTS tech_pack_version_details (
  version_id INTEGER PRIMARY KEY REFERENCES tech_pack_versions(id),
  design_intent TEXT,
  fit_intent TEXT,
  key_features_json TEXT NOT NULL DEFAULT '[]',
  care_library_id TEXT,
  care_text_en TEXT,
  care_text_bn TEXT,
  care_symbols_json TEXT NOT NULL DEFAULT '[]',
  shrinkage_max_pct REAL,
  measurements_basis TEXT,
  fold_method TEXT,
  folded_dimensions TEXT,
  polybag_spec TEXT,
  hangtag_position TEXT,
  pcs_per_carton INTEGER,
  carton_spec TEXT,
  net_weight_value REAL,
  gross_weight_value REAL,
  weight_unit TEXT,
  production_ratio_json TEXT NOT NULL DEFAULT '{}',
  aql_level TEXT,
  aql_critical REAL,
  aql_major REAL,
  aql_minor REAL,
  measurement_audit_min_pcs INTEGER,
  compliance_mode TEXT,
  deviation_rule TEXT,
  artwork_none_confirmed INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tech_pack_qc_checkpoints (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  stage TEXT NOT NULL,
  checkpoint TEXT NOT NULL,
  critical INTEGER NOT NULL DEFAULT 0,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tech_pack_lab_tests (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  test_name TEXT NOT NULL,
  method_standard TEXT,
  requirement TEXT NOT NULL,
  applies_to TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tech_pack_approvals (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  stage TEXT NOT NULL,
  decision TEXT NOT NULL,
  actor_user_id INTEGER REFERENCES users(id),
  actor_role TEXT NOT NULL,
  actor_name_snapshot TEXT,
  note TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS tech_pack_sample_schedule (
  id INTEGER PRIMARY KEY,
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  milestone TEXT NOT NULL,
  planned_date TEXT,
  actual_date TEXT,
  status TEXT NOT NULL DEFAULT 'planned',
  note TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0
);
)SQL";

// Columns that the move to version '2' adds to first-version tables.
const db::ColumnList kTechPackV2Columns = {
    {"current_version_id", "INTEGER REFERENCES tech_pack_versions(id)"},
    {"draft_version_no", "INTEGER NOT NULL DEFAULT 1"},
    {"base_size", "TEXT"},
    {"measurement_unit", "TEXT NOT NULL DEFAULT 'in'"},
    {"measurement_condition", "TEXT"},
    {"compliance_mode", "TEXT"},
    {"created_at", "TEXT NOT NULL DEFAULT ''"},
    {"created_by_user_id", "INTEGER REFERENCES users(id)"},
    {"design_job_id", "INTEGER REFERENCES jobs(id)"},
};
// These columns join a table that may already hold rows, and SQLite accepts an added NOT NULL
// column only with a default that is not NULL. Older rows therefore read as event 'note', the same
// word that revision_event_text gives for RevisionEvent::Note. The other columns stay nullable,
// since an older row has no version, actor or seal to name. Here a missing seal is NULL, while in
// tech_pack_versions it is an empty text; insert_tech_pack_revision converts between the two.
const db::ColumnList kRevisionV2Columns = {
    {"version_id", "INTEGER REFERENCES tech_pack_versions(id)"},
    {"actor_user_id", "INTEGER REFERENCES users(id)"},
    {"actor_role", "TEXT"},
    {"event_type", "TEXT NOT NULL DEFAULT 'note'"},
    {"field_summary_json", "TEXT"},
    {"snapshot_hash", "TEXT"},
};

// One table with the columns it gained after version 2. A new column for a table already listed in
// kChildColumns goes into that table's entry, and a table not yet listed needs an entry of its
// own.
struct ChildTableColumns {
  // Points at a string literal, so nothing has to own or free it. The name must be spelled as in
  // kVersion2Tables, where each table listed in kChildColumns is created.
  const char* table;
  // Each item is a column name and the rest of its definition. A NOT NULL column needs a default
  // because the table may hold rows: half_measure gets 0 and result_status 'not_tested', and the
  // others are nullable. New items belong at the end. If c were put between a and b, a fresh
  // workspace would hold a, c, b, but one that already had a and b would hold a, b, c.
  db::ColumnList columns;
};

// Columns that every start adds where missing, to the version's child tables.
const ChildTableColumns kChildColumns[] = {
    {"tech_pack_colourways", {{"shade_tolerance", "TEXT"}}},
    {"tech_pack_poms", {{"half_measure", "INTEGER NOT NULL DEFAULT 0"}, {"pom_kind", "TEXT"}}},
    {"tech_pack_bom_lines",
     {{"colour_mode", "TEXT"},
      {"fabric_construction", "TEXT"},
      {"finish", "TEXT"},
      {"gsm_tolerance", "REAL"},
      {"shrinkage_limit_pct", "REAL"},
      {"supplier_ref", "TEXT"},
      {"dimension_spec", "TEXT"}}},
    {"tech_pack_construction_ops",
     {{"iso_stitch_class", "TEXT"}, {"spi_tolerance", "REAL"}, {"finished_dimension", "TEXT"}}},
    {"tech_pack_callouts", {{"note", "TEXT"}}},
    {"tech_pack_artwork_placements", {{"colour_count", "INTEGER"}, {"colour_refs", "TEXT"}}},
    {"tech_pack_version_details",
     {{"season_label", "TEXT"},
      {"department", "TEXT"},
      {"origin_country", "TEXT"},
      {"fibre_content", "TEXT"},
      {"main_label_spec", "TEXT"},
      {"care_label_spec", "TEXT"},
      {"hangtag_spec", "TEXT"},
      {"carton_marks", "TEXT"},
      {"barcode_spec", "TEXT"},
      {"sampling_standard", "TEXT"},
      {"inspection_level", "TEXT"},
      {"sampling_type", "TEXT"},
      {"notes_to_factory", "TEXT"}}},
    {"tech_pack_lab_tests",
     {{"result_status", "TEXT NOT NULL DEFAULT 'not_tested'"}, {"result_value", "TEXT"}}},
    {"tech_pack_sample_schedule", {{"deliverables", "TEXT"}, {"owner", "TEXT"}}},
};

// A pack's reads find its rows by the pack or the version they belong to;
// without these each one scans its whole table, and reading one pack grows
// with the workspace. The tables whose unique keys start with the version
// (POMs, BOM lines, operations, callouts, assets) are served by those keys.
// The pack list reads what it shows of each working version, and its seal,
// from tech_pack_versions_listed: the seal is stored after the snapshot
// document, and reading it from the row walks the whole document.
//
// The pack list's readiness figures with what they were worked out from
// (lab/readiness_figures.hpp); a row is only ever used again while all of
// its inputs still match, so dropping any row is always safe.
const char* const kEveryStartTables = R"SQL(
CREATE INDEX IF NOT EXISTS tech_packs_style ON tech_packs(style_id);
CREATE INDEX IF NOT EXISTS tech_pack_revisions_pack ON tech_pack_revisions(tech_pack_id);
CREATE INDEX IF NOT EXISTS tech_pack_colourways_version ON tech_pack_colourways(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_artwork_placements_version
  ON tech_pack_artwork_placements(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_qc_checkpoints_version
  ON tech_pack_qc_checkpoints(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_lab_tests_version ON tech_pack_lab_tests(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_approvals_version ON tech_pack_approvals(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_sample_schedule_version
  ON tech_pack_sample_schedule(version_id);
CREATE INDEX IF NOT EXISTS tech_pack_versions_listed
  ON tech_pack_versions(id, issued_at, snapshot_hash, version_no, version_label, chart_name,
                        size_set_json, chart_id, chart_version);
CREATE TABLE IF NOT EXISTS tech_pack_readiness_figures (
  tech_pack_id INTEGER PRIMARY KEY REFERENCES tech_packs(id) ON DELETE CASCADE,
  rules INTEGER NOT NULL,
  version_id INTEGER NOT NULL,
  snapshot_hash TEXT NOT NULL,
  pack_size_set_json TEXT NOT NULL,
  pack_measurement_condition TEXT,
  version_size_set_json TEXT NOT NULL,
  chart_id INTEGER,
  copied_chart_version INTEGER,
  chart_version_now INTEGER,
  chart_archived_now INTEGER,
  chart_name_now TEXT,
  blockers INTEGER NOT NULL,
  warnings INTEGER NOT NULL
);
)SQL";

// Runs after the charts gained their version (seasons' step of the move),
// which the legacy move copies into each first version.
void version2_step(db::Connection& db) {
  // Must come before the UPDATE below, which needs created_at. That column starts as an empty text
  // because SQLite does not add a column with a default in parentheses, such as (datetime('now')),
  // to a table that has rows. The default also holds for later inserts, so code that adds a pack
  // has to give created_at itself. current_version_id is nullable because pack and version refer
  // to each other: the pack goes in first without a pointer, then its version, and then the
  // pointer is set.
  db::ensure_columns(db, "tech_packs", kTechPackV2Columns);
  // The log gets its columns before the legacy move as well, so that the move runs against the
  // full version 2 shape of both first-version tables.
  db::ensure_columns(db, "tech_pack_revisions", kRevisionV2Columns);
  // The first version kept only the time of the last change, so that is the nearest known time for
  // the creation of an older pack. The condition picks rows that still hold the added column's
  // empty default, so a time already present is kept and a second run changes nothing. updated_at
  // is NOT NULL, so the copy cannot break the same rule on created_at.
  db.exec("UPDATE tech_packs SET created_at = updated_at WHERE created_at = ''");
  // Runs last because it works on the packs themselves: ahead of the UPDATE it would meet older
  // packs whose created_at is still empty, and ahead of the column calls it would find no
  // current_version_id to set.
  migrate_legacy_tech_packs(db);
}

// Changes only the shape of tables; work on their rows belongs in every_start_rows. A column added
// this way needs no new schema version, because a fresh workspace and an older one both get it
// from this loop.
void every_start(db::Connection& db) {
  // The entries can stand in any order: each one touches its own table, and none of the columns
  // listed refers to another table.
  for (const ChildTableColumns& child : kChildColumns) {
    // Only missing columns are added, so a tech_pack_poms table that has half_measure but not
    // pom_kind gains pom_kind alone, and a complete table stays as it is. This call allows for a
    // table that is not there, while version2_step uses the plain one because its two tables date
    // from the first version.
    db::ensure_columns_if_table_exists(db, child.table, child.columns);
  }
}

// Runs after the schema is whole, in a transaction of its own that never
// waits for another program's write lock.
void every_start_rows(db::Connection& db) {
  // Kept apart from every_start so that the columns are in place before any row is worked on, and
  // so that trouble with the write lock here cannot undo them. It is called at each start, so a
  // repair that did not happen in one start is tried again in the next, and it has to cope with
  // rows it has already been over.
  repair_pom_display_values(db);
}

}  // namespace

// Only hands over pointers to fixed texts and functions; no database is touched until the caller
// runs them. Among the tables described, only the readiness figures are deleted along with their
// pack. The others declare no cascade, so with foreign keys enforced their rows must be removed
// before the pack or version they refer to.
db::AreaSchema area_schema() {
  // Designated initializers must follow the order in which db::AreaSchema declares its members, or
  // this does not compile. The first-version text has plain CREATE TABLE statements and fails
  // where the tables exist, so it fits only a workspace without them; the other two texts use IF
  // NOT EXISTS and can be run again. The indexes made at every start use no column from
  // kChildColumns, so they do not depend on every_start having run; an index on such a column
  // would.
  return {.first_version = kFirstVersionTables,
          .version2_tables = kVersion2Tables,
          .version2_step = version2_step,
          .every_start_tables = kEveryStartTables,
          .every_start = every_start,
          .every_start_rows = every_start_rows};
}

}  // namespace loomaris::lab
