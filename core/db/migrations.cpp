#include "db/migrations.hpp"

#include <optional>
#include <system_error>

#include "db/legacy_pack_migration.hpp"
#include "db/rows.hpp"
#include "db/schema_blocks.hpp"
#include "db/schema_seeds.hpp"
#include "text/unicode.hpp"

namespace loomaris::db {

namespace {

const char* const kSchemaMetaProbe =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'schema_meta'";
const char* const kSchemaVersionQuery =
    "SELECT value FROM schema_meta WHERE key = 'schema_version'";

// Columns that the move to version '2' adds to first-version tables.
const ColumnList kTechPackV2Columns = {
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
const ColumnList kSizeChartV2Columns = {
    {"guide_id", "TEXT"},
    {"guide_name", "TEXT"},
    {"country", "TEXT"},
    {"version", "INTEGER NOT NULL DEFAULT 1"},
    {"updated_at", "TEXT NOT NULL DEFAULT ''"},
    {"archived", "INTEGER NOT NULL DEFAULT 0"},
};
const ColumnList kRevisionV2Columns = {
    {"version_id", "INTEGER REFERENCES tech_pack_versions(id)"},
    {"actor_user_id", "INTEGER REFERENCES users(id)"},
    {"actor_role", "TEXT"},
    {"event_type", "TEXT NOT NULL DEFAULT 'note'"},
    {"field_summary_json", "TEXT"},
    {"snapshot_hash", "TEXT"},
};

// Columns that every start adds where missing.
const ColumnList kVendorColumns = {
    {"source", "TEXT NOT NULL DEFAULT 'local'"},
    {"service_id", "INTEGER"},
    {"city", "TEXT"},
    {"country", "TEXT"},
    {"capabilities", "TEXT"},
    {"capacity", "TEXT"},
    {"sample_cost", "INTEGER"},
    {"rate", "TEXT"},
    {"pay_basis", "TEXT"},
    {"synced_at", "TEXT"},
};
const ColumnList kSeasonColumns = {
    {"target_market", "TEXT"},
    {"unit_target", "INTEGER"},
};
// A quote's currency and minimum order quantity, as the vendor stated them.
const ColumnList kQuoteColumns = {
    {"currency", "TEXT"},
    {"moq", "INTEGER"},
};
// Runs of a job that ended without an outcome; the job fails at the cap.
const ColumnList kJobColumns = {
    {"attempts", "INTEGER NOT NULL DEFAULT 0"},
};

struct ChildTableColumns {
  const char* table;
  ColumnList columns;
};

const ChildTableColumns kTechPackChildColumns[] = {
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

bool has_schema_meta(Connection& db) {
  return db.query_int64(kSchemaMetaProbe) != 0;
}

// The version text, or none when schema_meta has no schema_version row.
std::optional<std::string> read_schema_version(Connection& db) {
  Statement st = db.prepare(kSchemaVersionQuery);
  if (!st.step()) return std::nullopt;
  return st.get_text(0);
}

// The move from '1' to '2': all or nothing, in one deferred transaction.
void migrate_v1_to_v2(Connection& db) {
  Transaction tx(db, TransactionStart::Deferred);
  db.exec(schema::kVersion2TablesBlock);
  ensure_columns(db, "tech_packs", kTechPackV2Columns);
  ensure_columns(db, "size_charts", kSizeChartV2Columns);
  ensure_columns(db, "tech_pack_revisions", kRevisionV2Columns);
  db.exec("UPDATE tech_packs SET created_at = updated_at WHERE created_at = ''");
  db.exec("UPDATE size_charts SET updated_at = datetime('now') WHERE updated_at = ''");
  migrate_legacy_tech_packs(db);
  db.exec("UPDATE schema_meta SET value = '2' WHERE key = 'schema_version'");
  tx.commit();
}

}  // namespace

std::filesystem::path pre_v2_backup_path(const std::filesystem::path& db_path) {
  std::filesystem::path copy = db_path;
  copy += ".pre-v2-backup";
  return copy;
}

void take_pre_v2_copy(Connection& db, const std::filesystem::path& db_path) {
  std::error_code ec;
  if (!has_schema_meta(db)) return;
  std::optional<std::string> version = read_schema_version(db);
  if (!version || *version != "1") return;
  std::filesystem::path copy = pre_v2_backup_path(db_path);
  if (std::filesystem::exists(copy, ec) || std::filesystem::is_symlink(copy, ec)) return;
  // The target is bound, not spliced into the statement text.
  Statement vacuum = db.prepare("VACUUM INTO ?1");
  vacuum.bind(1, copy.string());
  try {
    vacuum.run();
  } catch (...) {
    // A copy cut short (a full disk) would otherwise stand in for a complete
    // one at the next start, and the migration would go ahead without it.
    std::filesystem::remove(copy, ec);
    throw;
  }
}

namespace {

// The table's column names; none when there is no such table.
std::vector<std::string> column_names_of(Connection& db, const std::string& table) {
  std::vector<std::string> names;
  Statement info = db.prepare("PRAGMA table_info(" + table + ")");
  while (std::optional<std::string> name = next_column_name_row(info)) {
    names.push_back(std::move(*name));
  }
  return names;
}

void add_missing_columns(Connection& db, const std::string& table, const ColumnList& columns,
                         std::vector<std::string> existing) {
  for (const auto& [column, declaration] : columns) {
    bool present = false;
    for (const std::string& name : existing) {
      if (text::ascii_iequals(name, column)) {
        present = true;
        break;
      }
    }
    if (present) continue;
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration);
    existing.push_back(column);
  }
}

}  // namespace

void ensure_columns(Connection& db, const std::string& table, const ColumnList& columns) {
  add_missing_columns(db, table, columns, column_names_of(db, table));
}

void migrate_vendor_columns(Connection& db) {
  ensure_columns(db, "vendors", kVendorColumns);
}

void migrate_season_columns(Connection& db) {
  ensure_columns(db, "seasons", kSeasonColumns);
}

void migrate_job_columns(Connection& db) {
  ensure_columns(db, "jobs", kJobColumns);
}

void migrate_quote_columns(Connection& db) {
  ensure_columns(db, "rfq_quotes", kQuoteColumns);
}

void migrate_tech_pack_columns(Connection& db) {
  for (const ChildTableColumns& child : kTechPackChildColumns) {
    // One look at the table tells whether it exists and what it holds.
    std::vector<std::string> existing = column_names_of(db, child.table);
    if (existing.empty()) continue;
    add_missing_columns(db, child.table, child.columns, std::move(existing));
  }
}

void run_schema(Connection& db) {
  if (!has_schema_meta(db)) db.exec(schema::kBaseScript);
  std::optional<std::string> version = read_schema_version(db);
  if (!version) throw CoreError::sql("schema_meta has no schema_version row");
  if (*version == "1") {
    migrate_v1_to_v2(db);
  } else if (*version != "2") {
    throw CoreError::unsupported_schema_version(*version);
  }
  // Every start, in this order; each statement commits by itself, and each step
  // only adds what is missing.
  migrate_vendor_columns(db);
  migrate_season_columns(db);
  migrate_job_columns(db);
  migrate_tech_pack_columns(db);
  db.exec(schema::kSeasonIndexesBlock);
  db.exec(schema::kTechPackIndexesBlock);
  db.exec(schema::kReadinessFiguresBlock);
  db.exec(schema::kCostingBlock);
  db.exec(schema::kQuotationBlock);
  migrate_quote_columns(db);
  db.exec(schema::kStaffRosterBlock);
  db.exec(schema::kWorkspaceSessionBlock);
  db.exec(schema::kDispatchBlock);
  db.exec(schema::kProductionBlock);
  db.exec(schema::kModuleSwitchesBlock);
  db.exec(schema::kStockAndSalesBlock);
  migrate_marketing(db);
  migrate_social_days(db);
  db.exec(schema::kResearchBlock);
}

}  // namespace loomaris::db
