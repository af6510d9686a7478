#include "workspace/restore_staging.hpp"

#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void refuse(const std::string& text) {
  throw CoreError::validation(text);
}

void remove_staging(const fs::path& staging) {
  std::error_code ignored;
  fs::remove_all(staging, ignored);
}

[[noreturn]] void refuse_and_clear(const fs::path& staging, const std::string& text) {
  remove_staging(staging);
  refuse(text);
}

const ArchiveEntry* first_member(const std::vector<ArchiveEntry>& entries, std::string_view name) {
  for (const ArchiveEntry& e : entries) {
    if (e.name == name) return &e;
  }
  return nullptr;
}

Json member_or_null(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? Json(nullptr) : *it;
}

// A relative path the next start may move into the workspace: safe as a path,
// and never one the workspace walk leaves out (the live database and its
// journals, the staging, backup, support and model folders, partial
// downloads), which a restore must not plant.
bool is_restorable_path(std::string_view rel) {
  if (rel.empty() || rel.front() == '/' || rel.find('\\') != std::string_view::npos) return false;
  size_t start = 0;
  while (true) {
    size_t slash = rel.find('/', start);
    std::string_view part =
        rel.substr(start, slash == std::string_view::npos ? rel.npos : slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return !is_left_out_of_workspace_walk(rel);
}

void check_staged_database(const fs::path& staging, const fs::path& db_path) {
  db::Connection staged = db::Connection::open(db_path);
  {
    db::Statement check = staged.prepare("PRAGMA quick_check");
    std::string verdict = check.step() && !check.is_null(0) ? check.get_text(0) : "";
    if (verdict != "ok") {
      refuse_and_clear(staging, "the database inside this backup is damaged — restore refused");
    }
  }
  std::optional<int64_t> version;
  try {
    db::Statement st = staged.prepare("SELECT value FROM schema_meta WHERE key = 'schema_version'");
    // The value's text: an integer stored as such reads as its decimal.
    if (st.step()) {
      if (st.column_type(0) == db::ColumnType::Text)
        version = text::parse_i64(st.get_text(0));
      else if (st.column_type(0) == db::ColumnType::Integer)
        version = st.get_int64(0);
    }
  } catch (const CoreError&) {
    version.reset();
  }
  if (!version || *version > kAppSchemaVersion) {
    refuse_and_clear(
        staging, "the database inside this backup does not match its manifest — restore refused");
  }
}

}  // namespace

Json stage_restore(const fs::path& workspace, const std::string& source_file,
                   std::string_view archive) {
  const std::vector<ArchiveEntry> entries = open_zip_archive(archive);

  const ArchiveEntry* manifest_member = first_member(entries, kManifestMember);
  if (!manifest_member) refuse("this file is not a Loomaris backup — it has no manifest");
  std::optional<Json> manifest = json::try_parse_strict(manifest_member->data);
  if (!manifest) refuse("the backup's manifest cannot be read");
  if (!manifest->is_object() || member_or_null(*manifest, "format") != Json(kBackupFormat)) {
    refuse("this file is not a Loomaris backup");
  }
  std::optional<int64_t> format_version = json::as_i64(member_or_null(*manifest, "format_version"));
  if (!format_version || *format_version < 1) refuse("this backup's format is not recognised");
  if (*format_version >= 2) {
    refuse("this backup was made by a newer Loomaris — update the app first, then restore");
  }
  const Json schema_value = member_or_null(*manifest, "schema_version");
  std::optional<int64_t> schema;
  if (schema_value.is_string())
    schema = text::parse_i64(schema_value.get_ref<const std::string&>());
  if (!schema) refuse("the backup does not say which schema it holds");
  if (*schema > kAppSchemaVersion) {
    refuse(
        "this backup was made by a newer Loomaris (newer data format) — update the app first, then "
        "restore");
  }
  const ArchiveEntry* db_member = first_member(entries, kDatabaseMember);
  if (!db_member) refuse("the backup holds no database");

  const fs::path staging = workspace / kPendingRestoreDir;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(staging, ec))) {
    fs::remove_all(staging, ec);
    if (ec) throw CoreError::io("cannot remove " + staging.string() + ": " + ec.message());
  }
  fs::create_directories(staging / "files", ec);
  if (ec)
    throw CoreError::io("cannot create " + (staging / "files").string() + ": " + ec.message());
  const fs::path db_path = staging / kDatabaseMember;
  write_file_replacing(db_path, db_member->data);
  check_staged_database(staging, db_path);
  scrub_backup_snapshot(db_path);

  for (const ArchiveEntry& e : entries) {
    const std::string& name = e.name;
    const bool is_file = name.size() >= 6 && name.compare(0, 6, kFilesPrefix) == 0;
    if (name.size() < 6 || (!is_file && name != kManifestMember && name != kDatabaseMember)) {
      refuse_and_clear(staging,
                       "the backup holds an unexpected entry (" + name + ") — restore refused");
    }
    if (!is_file) continue;
    const std::string rel = name.substr(6);
    if (!is_restorable_path(rel)) {
      refuse_and_clear(staging, "the backup holds an unsafe file path — restore refused");
    }
    const fs::path target = staging / "files" / rel;
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      throw CoreError::io("cannot create " + target.parent_path().string() + ": " + ec.message());
    write_file_replacing(target, e.data);
  }

  Json marker = {
      {"backup_app_version", member_or_null(*manifest, "app_version")},
      {"backup_created_at", member_or_null(*manifest, "created_at")},
      {"backup_schema_version", schema_value},
      {"source_file", source_file},
      {"staged_at", now_iso8601()},
  };
  write_file_replacing(staging / kRestoreMarkerFileName, json::to_pretty(marker));
  Json result = marker;
  result.erase("staged_at");
  result["restart_required"] = true;
  result["staged"] = true;
  return result;
}

}  // namespace loomaris::workspace
