#include "workspace/backup.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "base/new_name.hpp"
#include "base/sha256_stream.hpp"
#include "base/workspace_folder.hpp"
#include "frame/settings.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/pinned_files.hpp"
#include "workspace/row_files.hpp"
#include "workspace/temporary_files.hpp"
#include "workspace/zip_parallel.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

// The database copy, gone when the backup has written the archive or failed,
// with any journal left beside it.
struct RemovedAtEnd {
  explicit RemovedAtEnd(fs::path p) : path(std::move(p)) {}
  fs::path path;
  RemovedAtEnd(const RemovedAtEnd&) = delete;
  RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;
  ~RemovedAtEnd() {
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::remove(fs::path(path.native() + "-journal"), ignored);
  }
};

// "Loomaris-Backup-{stamp}.zip", or with "-{n}" for n = 2, 3, ...
std::string backup_name(const std::string& stamp, int64_t n) {
  if (n < 2) return "Loomaris-Backup-" + stamp + ".zip";
  return "Loomaris-Backup-" + stamp + "-" + text::int_to_text(n) + ".zip";
}

// Renames `from` to `to` unless something holds that name: false then.
// Another program's backup of the same second may take the name between a
// look and a rename, so the rename itself refuses to replace.
bool rename_unless_taken(const fs::path& from, const fs::path& to) {
  const int err = rename_to_new_name(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str());
  if (err == 0) return true;
  if (err == EEXIST) return false;
  throw CoreError::io("cannot write " + to.string() + ": " + std::strerror(err));
}

// The archive as it is written: a temporary file in the backups folder,
// renamed to the archive's name once whole and removed otherwise, so a failed
// backup leaves nothing behind. Its size and SHA-256 are taken on the way.
class ArchiveFile {
 public:
  explicit ArchiveFile(fs::path temp) : temp_(std::move(temp)) {
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) throw CoreError::io("cannot write " + temp_.string());
  }
  ~ArchiveFile() {
    if (committed_) return;
    out_.close();
    std::error_code ignored;
    fs::remove(temp_, ignored);
  }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  void write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out_) throw CoreError::io("cannot write " + temp_.string());
    digest_.update(bytes);
    size_ += bytes.size();
  }

  // Puts the whole file under the first free name that `name_of(n)` gives
  // for n = 1, 2, ...; answers that name.
  std::string commit(const fs::path& dir, const std::function<std::string(int64_t)>& name_of) {
    out_.close();
    if (!out_) throw CoreError::io("cannot write " + temp_.string());
    for (int64_t n = 1;; ++n) {
      std::string name = name_of(n);
      if (rename_unless_taken(temp_, dir / name)) {
        committed_ = true;
        return name;
      }
    }
  }

  // Once the file is whole.
  std::string sha256() { return digest_.hex(); }

  uint64_t size() const { return size_; }

 private:
  fs::path temp_;
  std::ofstream out_;
  Sha256Stream digest_;
  uint64_t size_ = 0;
  bool committed_ = false;
};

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
  // The pages as they were before the deletes stay in memory, never in a
  // journal file beside the copy; the copy needs no durability of its own.
  copy.exec("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;");
  // Deleted rows are overwritten with zeros where they stood, and so are the
  // pages they leave free, so the file needs no rebuilding. A backup's copy
  // is fresh from VACUUM INTO, with no free page of the live database in it;
  // a staged restore's database keeps only what its archive already held.
  copy.exec("PRAGMA secure_delete = ON;");
  if (copy.table_exists("workspace_session")) copy.exec("DELETE FROM workspace_session");
  settings::erase_text(copy, settings::kMachineId);
}

namespace {

// VACUUM INTO writes the copy with the live connection's sync setting; the
// copy is a temporary file read at once, so it is written without syncs and
// the setting is put back afterwards.
class UnsyncedCopy {
 public:
  explicit UnsyncedCopy(db::Connection& db) : db_(db) {
    saved_ = db.query_int64("PRAGMA synchronous");
    db.exec("PRAGMA synchronous = OFF");
  }
  ~UnsyncedCopy() {
    try {
      db_.exec("PRAGMA synchronous = " + text::int_to_text(saved_));
    } catch (const CoreError&) {
    }
  }
  UnsyncedCopy(const UnsyncedCopy&) = delete;
  UnsyncedCopy& operator=(const UnsyncedCopy&) = delete;

 private:
  db::Connection& db_;
  int64_t saved_ = 2;
};

// The workspace's write lock, held on a connection of its own while the
// database is copied and the files its rows name are pinned: no other program
// commits a row or renames or removes a file whose row it changes meanwhile
// (each does so under the write lock), so the copy and the pinned files
// agree. The copy itself cannot be taken inside a transaction, so it is taken
// on the program's own connection beside this one.
class HeldWriteLock {
 public:
  explicit HeldWriteLock(db::Connection& db)
      : lock_(db::Connection::open(sqlite3_db_filename(db.raw(), "main"))) {
    lock_.exec("BEGIN IMMEDIATE");
  }
  ~HeldWriteLock() {
    try {
      lock_.exec("ROLLBACK");
    } catch (const CoreError&) {
      // Closing the connection lets the lock go all the same.
    }
  }
  HeldWriteLock(const HeldWriteLock&) = delete;
  HeldWriteLock& operator=(const HeldWriteLock&) = delete;

 private:
  db::Connection lock_;
};

// An archive member read from a file: its name below "files/" and the file.
struct FileMember {
  std::string relative;
  fs::path source;
};

}  // namespace

Json create_backup(db::Connection& db, const fs::path& workspace, const std::string& app_version,
                   std::string_view program) {
  const fs::path dir = workspace_subfolder(workspace, kBackupsDir);
  // A backup killed part way left its copies here; another program's backup
  // may be under way beside this one, and its temporaries stay.
  remove_dead_temporaries(workspace, program);
  const fs::path snapshot = temporary_path(dir, TemporaryKind::DatabaseCopy, program);
  RemovedAtEnd copy{snapshot};
  PinnedFiles pins(dir, program);
  {
    HeldWriteLock lock(db);
    {
      UnsyncedCopy unsynced(db);
      // The path is bound, not spliced into the statement.
      db::Statement vacuum = db.prepare("VACUUM INTO ?1");
      vacuum.bind(1, snapshot.native());
      vacuum.run();
    }
    // The files the copy's own rows name, read from the copy.
    db::Connection rows = db::Connection::open(snapshot);
    for (const RowFile& file : files_rows_name(rows, workspace)) pins.pin(workspace, file);
  }
  scrub_backup_snapshot(snapshot);

  const std::string created_at = format_unix_time_iso(unix_now_secs());
  // The folders no row governs are carried whole, as they stand.
  std::vector<FileMember> files;
  for (std::string& rel : list_workspace_files_outside_row_folders(workspace)) {
    fs::path source = workspace / rel;
    files.push_back({std::move(rel), std::move(source)});
  }
  for (const PinnedFiles::Pinned& pinned : pins.pinned()) {
    files.push_back({pinned.relative, pinned.source});
  }
  std::sort(files.begin(), files.end(),
            [](const FileMember& a, const FileMember& b) { return a.relative < b.relative; });
  // The manifest is text: a name that is not UTF-8 is listed readably there,
  // and its member keeps the name's bytes.
  Json listed = Json::array();
  for (const FileMember& file : files) listed.push_back(name_to_text(file.relative));
  Json manifest = {
      {"app_version", app_version}, {"core_version", kCoreVersion},
      {"created_at", created_at},   {"files", std::move(listed)},
      {"format", kBackupFormat},    {"format_version", 1},
      {"includes_models", false},   {"schema_version", read_schema_version(db)},
  };

  // The members in their fixed order. The database copy and the files are
  // read by the workers a block at a time, so memory stays bounded whatever
  // their sizes; a large member's deflated form waits in the backups folder.
  std::vector<ZipSource> members;
  members.reserve(files.size() + 2);
  members.push_back({kManifestMember, [text = json::to_pretty(manifest)] { return text; }, {}});
  members.push_back({kDatabaseMember, {}, snapshot});
  for (const FileMember& file : files) {
    members.push_back({kFilesPrefix + file.relative, {}, file.source});
  }
  const int64_t now = unix_now_secs();
  ArchiveFile archive(temporary_path(dir, TemporaryKind::PartialArchive, program));
  write_zip_archive_parallel(
      std::move(members), now, [&archive](std::string_view bytes) { archive.write(bytes); },
      zip_thread_count(), dir, program);

  const std::string stamp = compact_utc_stamp(now);
  const std::string name =
      archive.commit(dir, [&stamp](int64_t n) { return backup_name(stamp, n); });
  const fs::path path = dir / name;
  const std::string sha256 = archive.sha256();
  return Json{
      {"app_version", app_version},
      {"bytes", archive.size()},
      {"created_at", created_at},
      {"file_count", files.size()},
      {"file_name", name},
      {"includes_models", false},
      {"path", name_to_text(path.native())},
      {"schema_version", manifest["schema_version"]},
      {"sha256", sha256},
  };
}

}  // namespace loomaris::workspace
