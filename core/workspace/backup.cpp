#include "workspace/backup.hpp"

#include <chrono>
#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/digest.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/zip_writer.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

fs::path make_backups_folder(const fs::path& workspace) {
  fs::path dir = workspace / kBackupsDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw CoreError::io("cannot create the folder " + dir.string() + ": " + ec.message());
  return dir;
}

int64_t unix_now_nanos() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return ns < 0 ? 0 : ns;
}

// "Loomaris-Backup-{stamp}.zip", or with "-2", "-3", ... while the name is taken.
std::string free_backup_name(const fs::path& dir, const std::string& stamp) {
  std::string name = "Loomaris-Backup-" + stamp + ".zip";
  for (int64_t n = 2;; ++n) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir / name, ec)) || ec) return name;
    name = "Loomaris-Backup-" + stamp + "-" + text::int_to_text(n) + ".zip";
  }
}

}  // namespace

std::string app_version_of(const Json& body) {
  if (body.is_object()) {
    auto it = body.find("app_version");
    if (it != body.end() && it->is_string()) {
      const std::string& v = it->get_ref<const std::string&>();
      if (!text::is_blank(v)) return v;
    }
  }
  return "unknown";
}

std::string read_schema_version(db::Connection& db) {
  db::Statement st = db.prepare("SELECT value FROM schema_meta WHERE key = 'schema_version'");
  if (!st.step()) db::Connection::throw_no_row();
  return st.get_text(0);
}

void scrub_backup_snapshot(const fs::path& snapshot) {
  db::Connection copy = db::Connection::open(snapshot);
  copy.exec("PRAGMA secure_delete = ON;");
  if (copy.table_exists("workspace_session")) copy.exec("DELETE FROM workspace_session");
  if (copy.table_exists("app_settings")) {
    copy.exec("DELETE FROM app_settings WHERE key = 'machine_id'");
  }
  copy.exec("VACUUM;");
}

Json create_backup(db::Connection& db, const fs::path& workspace, const std::string& app_version) {
  const fs::path dir = make_backups_folder(workspace);
  const fs::path snapshot = dir / (".snapshot-" + text::int_to_text(unix_now_nanos()) + ".db");

  // The path is bound, not spliced into the statement.
  db::Statement vacuum = db.prepare("VACUUM INTO ?1");
  vacuum.bind(1, snapshot.native());
  vacuum.run();
  scrub_backup_snapshot(snapshot);
  std::string snapshot_bytes = read_file_bytes(snapshot);
  std::error_code ignored;
  fs::remove(snapshot, ignored);

  const std::string created_at = format_unix_time_iso(unix_now_secs());
  const std::vector<std::string> files = list_workspace_files(workspace);
  Json manifest = {
      {"app_version", app_version}, {"core_version", kCoreVersion},
      {"created_at", created_at},   {"files", files},
      {"format", kBackupFormat},    {"format_version", 1},
      {"includes_models", false},   {"schema_version", read_schema_version(db)},
  };

  std::vector<ArchiveEntry> members;
  members.reserve(files.size() + 2);
  members.push_back({kManifestMember, json::to_pretty(manifest)});
  members.push_back({kDatabaseMember, std::move(snapshot_bytes)});
  for (const std::string& rel : files) {
    members.push_back({kFilesPrefix + rel, read_file_bytes(workspace / rel)});
  }
  const int64_t now = unix_now_secs();
  const std::string archive = write_zip_archive(members, now);
  members.clear();

  const std::string name = free_backup_name(dir, compact_utc_stamp(now));
  const fs::path path = dir / name;
  write_file_replacing(path, archive);
  return Json{
      {"app_version", app_version},
      {"bytes", archive.size()},
      {"created_at", created_at},
      {"file_count", files.size()},
      {"file_name", name},
      {"includes_models", false},
      {"path", name_to_text(path.native())},
      {"schema_version", manifest["schema_version"]},
      {"sha256", sha256_hex(archive)},
  };
}

}  // namespace loomaris::workspace
