#include "workspace/restore_staging.hpp"

#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"
#include "workspace/temporary_files.hpp"
#include "workspace/zip_reader.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDamagedDatabase =
    "the database inside this backup is damaged — restore refused";
constexpr const char* kMismatchedDatabase =
    "the database inside this backup does not match its manifest — restore refused";

[[noreturn]] void refuse(const std::string& text) {
  throw CoreError::validation(text);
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

std::optional<int64_t> staged_schema_version(db::Connection& staged) {
  try {
    db::Statement st = staged.prepare("SELECT value FROM schema_meta WHERE key = 'schema_version'");
    // The value's text: an integer stored as such reads as its decimal.
    if (!st.step()) return std::nullopt;
    if (st.column_type(0) == db::ColumnType::Text) return text::parse_i64(st.get_text(0));
    if (st.column_type(0) == db::ColumnType::Integer) return st.get_int64(0);
  } catch (const CoreError&) {
  }
  return std::nullopt;
}

// Checks the staged database and scrubs it. A file SQLite cannot read (not a
// database, cut short, its pages broken) is a damaged backup, refused like
// any other, never an internal error.
void check_and_scrub_database(const fs::path& db_path) {
  try {
    {
      db::Connection staged = db::Connection::open(db_path);
      db::Statement check = staged.prepare("PRAGMA quick_check");
      std::string verdict = check.step() && !check.is_null(0) ? check.get_text(0) : "";
      if (verdict != "ok") refuse(kDamagedDatabase);
      std::optional<int64_t> version = staged_schema_version(staged);
      if (!version || *version > kAppSchemaVersion) refuse(kMismatchedDatabase);
    }
    scrub_backup_snapshot(db_path);
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Sql) throw;
    refuse(kDamagedDatabase);
  }
}

// A failure the member's name is the cause of (too long, not a name this file
// system takes, a file standing where a folder goes): the backup is damaged.
bool is_refused_name(const std::error_code& ec) {
  static const std::errc kNameErrors[] = {
      std::errc::filename_too_long, std::errc::illegal_byte_sequence, std::errc::invalid_argument,
      std::errc::not_a_directory,   std::errc::is_a_directory,        std::errc::file_exists,
  };
  for (std::errc e : kNameErrors) {
    if (ec == e) return true;
  }
  return false;
}

void stage_member(const fs::path& target, std::string_view bytes) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (!ec) ec = try_write_file_replacing(target, bytes);
  if (!ec) return;
  if (is_refused_name(ec)) {
    refuse("this backup is damaged — a file in it cannot be unpacked here (" + ec.message() +
           ") — restore refused");
  }
  throw CoreError::io("cannot write " + target.string() + ": " + ec.message());
}

// A restore unpacked in the backups folder, beside a restore that may be
// waiting, and moved into pending-restore/ only once whole. Until then a
// refusal or a failure removes it and leaves the waiting one as it was.
class IncomingRestore {
 public:
  explicit IncomingRestore(const fs::path& workspace)
      : workspace_(workspace),
        dir_(temporary_path(workspace_subfolder(workspace, kBackupsDir),
                            TemporaryKind::IncomingRestore)) {
    std::error_code ec;
    fs::create_directories(dir_ / "files", ec);
    if (ec) throw CoreError::io("cannot create " + (dir_ / "files").string() + ": " + ec.message());
  }
  IncomingRestore(const IncomingRestore&) = delete;
  IncomingRestore& operator=(const IncomingRestore&) = delete;
  ~IncomingRestore() {
    if (placed_) return;
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  const fs::path& dir() const { return dir_; }

  // Sets the waiting restore aside, moves this one in its place, then removes
  // the one set aside. The staging folder is checked to be a real folder.
  void put_in_place() {
    const fs::path staging = workspace_ / kPendingRestoreDir;
    const fs::path aside = temporary_path(dir_.parent_path(), TemporaryKind::ReplacedRestore);
    std::error_code ec;
    const bool waiting = fs::exists(fs::symlink_status(staging, ec));
    if (waiting) {
      fs::rename(staging, aside, ec);
      if (ec) throw CoreError::io("cannot move " + staging.string() + ": " + ec.message());
    }
    fs::rename(dir_, staging, ec);
    if (ec) {
      std::error_code ignored;
      if (waiting) fs::rename(aside, staging, ignored);
      throw CoreError::io("cannot move the restore into " + staging.string() + ": " + ec.message());
    }
    placed_ = true;
    fs::remove_all(aside, ec);
  }

 private:
  fs::path workspace_;
  fs::path dir_;
  bool placed_ = false;
};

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

  IncomingRestore incoming(workspace);
  const fs::path db_path = incoming.dir() / kDatabaseMember;
  write_file_replacing(db_path, db_member->data);
  check_and_scrub_database(db_path);

  for (const ArchiveEntry& e : entries) {
    const std::string& name = e.name;
    const bool is_file = name.size() >= 6 && name.compare(0, 6, kFilesPrefix) == 0;
    if (name.size() < 6 || (!is_file && name != kManifestMember && name != kDatabaseMember)) {
      refuse("the backup holds an unexpected entry (" + name + ") — restore refused");
    }
    if (!is_file) continue;
    const std::string rel = name.substr(6);
    if (!is_restorable_path(rel)) refuse("the backup holds an unsafe file path — restore refused");
    stage_member(incoming.dir() / "files" / rel, e.data);
  }

  Json marker = {
      {"backup_app_version", member_or_null(*manifest, "app_version")},
      {"backup_created_at", member_or_null(*manifest, "created_at")},
      {"backup_schema_version", schema_value},
      {"source_file", source_file},
      {"staged_at", now_iso8601()},
  };
  write_file_replacing(incoming.dir() / kRestoreMarkerFileName, json::to_pretty(marker));
  incoming.put_in_place();
  Json result = marker;
  result.erase("staged_at");
  result["restart_required"] = true;
  result["staged"] = true;
  return result;
}

}  // namespace loomaris::workspace
