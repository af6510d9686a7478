// The database of a staged restore. A backup is data, never code: SQLite
// builds each schema object from its row's SQL text, whatever that row's type
// says, so no list of forbidden kinds can make a backup's file safe to keep.
// The staged database is a new one the program makes with its own schema, at
// the backup's schema version, holding the values of its own tables' own
// columns read from the backup's file. No trigger, view, index, CHECK,
// DEFAULT, generated column, virtual table or type spelling of the backup's
// schema reaches the workspace, nor a table or column the program does not
// make.
#pragma once

#include <filesystem>
#include <span>

#include "db/area_schema.hpp"

namespace loomaris::workspace {

// The data schema version this build brings every database to.
inline constexpr int64_t kAppSchemaVersion = 2;

// Checks the backup's database unpacked at `unpacked` and puts in its place
// the program's own database made with the areas' schema `schema` (the one
// the workspace was opened with), holding the backup's rows, scrubbed
// (scrub_backup_snapshot) and on the disk. The backup's file is only read,
// attached read-only to a connection that trusts none of its schema, and each
// of its tables only once SQLite's parsed schema says it is an ordinary one.
// Refusals are CoreError::validation: a database SQLite cannot read, one of a
// schema version this build does not make, one holding code (each named),
// and a row the program's own schema refuses (a foreign key, NOT NULL, CHECK
// or unique constraint; its table named). Failures io or internal.
void rebuild_staged_database(const std::filesystem::path& unpacked,
                             std::span<const db::AreaSchema> schema);

}  // namespace loomaris::workspace
