// Bringing a workspace database to the current schema at every start: the
// version record, the one move from version '1' to '2', and the every-start
// steps that add what later releases introduced, written so that a second run
// changes nothing. The tables themselves are the areas' (db/area_schema.hpp);
// this runner keeps only schema_meta.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/area_schema.hpp"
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
// yet, writes a compacted copy beside it.
void take_pre_v2_copy(Connection& db, const std::filesystem::path& db_path);

// On the workspace connection (foreign keys on): the first version for a new
// file, the migration '1' -> '2' in one transaction, then
// bring_tables_up_to_date and keep_start_rows, each through the areas in the
// order given. On a workspace whose schema is whole it needs no write lock,
// so it never waits for another program's.
// Throws CoreError (database error, unsupported schema version, busy when a
// part of the schema is missing and another program holds the write lock
// past the busy timeout).
void run_schema(Connection& db, std::span<const AreaSchema> areas);

// The every-start tables and steps of each area, looked at without waiting
// for the write lock; only when one of them must write are they run in one
// write transaction, waiting their turn.
void bring_tables_up_to_date(Connection& db, std::span<const AreaSchema> areas);

// Each area's every_start_rows in a transaction of its own that never waits:
// a step held off by another program's write lock is left for a later start.
void keep_start_rows(Connection& db, std::span<const AreaSchema> areas);

// A first-version database: schema_meta at '1', then each area's first tables.
void create_first_version(Connection& db, std::span<const AreaSchema> areas);

// A new database in the program's own schema at `version` ('1' or '2'), as a
// new workspace is made, with none of the rows a start keeps: '1' in the
// first-version tables, '2' whole (the move, then every start's tables and
// columns). A restore's rebuilt database. Throws CoreError (unsupported_schema_version for any
// other version).
void create_schema_at_version(Connection& db, std::span<const AreaSchema> areas, int64_t version);

// Each area's tables of the move to '2', without the move's steps.
void create_version2_tables(Connection& db, std::span<const AreaSchema> areas);

// Appends each listed column that the table lacks. Names are compared ignoring
// ASCII case, as SQLite itself compares them. `table` is one of our own names.
void ensure_columns(Connection& db, const std::string& table, const ColumnList& columns);

// The same for a table that may not be there: a missing table is left alone.
void ensure_columns_if_table_exists(Connection& db, const std::string& table,
                                    const ColumnList& columns);

}  // namespace loomaris::db
