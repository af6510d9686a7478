// Bringing a workspace database to the current schema at every start: the
// version record, the one move from version '1' to '2', and the every-start
// steps that add what later releases introduced, written so that a second run
// changes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::db {

// (column name, declaration) pairs; the declaration is what follows the name in
// ALTER TABLE ... ADD COLUMN.
using ColumnList = std::vector<std::pair<std::string, std::string>>;

// The copy of a version-1 database kept before its migration: the full path
// with ".pre-v2-backup" appended.
std::filesystem::path pre_v2_backup_path(const std::filesystem::path& db_path);

// On the workspace connection, before its write-ahead log and the schema
// steps: when the database at `db_path` is at version '1' and has no copy
// yet, writes a compacted copy beside it. The same connection reads the
// schema once for this and for run_schema.
void take_pre_v2_copy(Connection& db, const std::filesystem::path& db_path);

// On the workspace connection (foreign keys on): base script for a new file,
// the migration '1' -> '2' in one transaction, then the every-start steps.
// Throws CoreError (database error, unsupported schema version).
void run_schema(Connection& db);

// Appends each listed column that the table lacks. Names are compared ignoring
// ASCII case, as SQLite itself compares them. `table` is one of our own names.
void ensure_columns(Connection& db, const std::string& table, const ColumnList& columns);

void migrate_vendor_columns(Connection& db);
void migrate_season_columns(Connection& db);
void migrate_job_columns(Connection& db);
void migrate_tech_pack_columns(Connection& db);
// After the quotation tables exist.
void migrate_quote_columns(Connection& db);

}  // namespace loomaris::db
