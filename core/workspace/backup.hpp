// Backups: one ZIP file holding a manifest, a scrubbed snapshot of the database
// and the workspace's files: of the folders whose files rows name (exports,
// generations, board) exactly those the snapshot's rows name, and every
// ordinary file of the rest.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"

namespace loomaris::workspace {

inline constexpr const char* kCoreVersion = "0.1.0";
inline constexpr const char* kBackupsDir = "backups";
inline constexpr const char* kBackupFormat = "loomaris-backup";
inline constexpr const char* kManifestMember = "manifest.json";
inline constexpr const char* kDatabaseMember = "loomaris.db";
inline constexpr const char* kFilesPrefix = "files/";
// A manifest lists the workspace's file names; anything larger is no manifest.
inline constexpr size_t kMaxManifestBytes = size_t{64} << 20;

// The version a request names in "app_version": a text that is not blank,
// used as sent; otherwise "unknown".
std::string app_version_of(const Json& body);

// Takes the backup into workspace/backups and answers the BackupResult object.
// Its temporaries carry the name of `program`, the program taking it
// (temporary_files.hpp), so that another program's backup at the same moment
// leaves them alone; an archive never replaces another's. The snapshot is
// taken, and the files its rows name pinned, under the workspace's write
// lock, so another program changing the workspace meanwhile changes neither.
// Throws CoreError (io, sql, json; busy when another program keeps the write
// lock past the wait); no archive is left behind on failure.
Json create_backup(db::Connection& db, const std::filesystem::path& workspace,
                   const std::string& app_version, std::string_view program);

// Removes this PC's sessions and machine id from a database copy (never the
// live one), overwriting what they held with zeros; the file is not rebuilt.
void scrub_backup_snapshot(const std::filesystem::path& snapshot);

// schema_meta 'schema_version'; a missing row is a database error.
std::string read_schema_version(db::Connection& db);

}  // namespace loomaris::workspace
