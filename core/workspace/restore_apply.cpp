#include "workspace/restore_apply.hpp"

#include <system_error>
#include <vector>

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"
#include "json/canonical_writer.hpp"
#include "text/number_text.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_bytes.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

constexpr const char* kReplacedDir = ".replaced";  // live files set aside during the moves
const char* const kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

void make_folders(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw CoreError::io("cannot create the folder " + dir.string() + ": " + ec.message());
}

bool exists_no_follow(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

void copy_into(const fs::path& from, const fs::path& to) {
  make_folders(to.parent_path());
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec)
    throw CoreError::io("cannot copy " + from.string() + " to " + to.string() + ": " +
                        ec.message());
}

fs::path free_safety_dir(const fs::path& backups) {
  const std::string stamp = compact_utc_stamp(unix_now_secs());
  fs::path dir = backups / ("safety-" + stamp);
  for (int64_t n = 2; exists_no_follow(dir); ++n) {
    dir = backups / ("safety-" + stamp + "-" + text::int_to_text(n));
  }
  return dir;
}

// The changes made so far (files moved, folders made), undone in reverse
// order when a later step fails.
class MoveLog {
 public:
  void move(const fs::path& from, const fs::path& to) {
    move_file_replacing(from, to);
    done_.push_back({from, to});
  }
  void make_folder(const fs::path& dir) {
    std::error_code ec;
    fs::create_directory(dir, ec);
    if (ec) throw CoreError::io("cannot create the folder " + dir.string() + ": " + ec.message());
    done_.push_back({{}, dir});
  }
  // Puts every moved file back and removes the folders made; the first
  // failure is returned, the rest still tried.
  std::optional<std::string> undo() {
    std::optional<std::string> first_error;
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) {
      try {
        if (it->from.empty()) {
          std::error_code ec;
          fs::remove(it->to, ec);
          if (ec) {
            throw CoreError::io("cannot remove the folder " + it->to.string() + ": " +
                                ec.message());
          }
        } else {
          move_file_replacing(it->to, it->from);
        }
      } catch (const CoreError& e) {
        if (!first_error) first_error = e.display();
      }
    }
    done_.clear();
    return first_error;
  }

 private:
  struct Change {
    fs::path from, to;  // a move; a folder made when `from` is empty
  };
  std::vector<Change> done_;
};

// Makes the folders on the way to workspace/rel real ones: a symbolic link
// standing for one of them is set aside and a folder made in its place, so
// that the restored file lands in the workspace and not where the link points.
void replace_linked_folders(MoveLog& log, const fs::path& workspace, const std::string& rel,
                            const fs::path& links_aside) {
  fs::path folder = workspace;
  fs::path aside = links_aside;
  const fs::path parent = fs::path(rel).parent_path();
  for (const fs::path& part : parent) {
    folder /= part;
    aside /= part;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(folder, ec))) continue;
    log.move(folder, aside);
    log.make_folder(folder);
  }
}

// Moves a staged file onto the live path, setting aside first the live file,
// or a link that stands where the file goes.
void put_in_place(MoveLog& log, const fs::path& staged, const fs::path& live,
                  const fs::path& aside) {
  std::error_code ec;
  fs::file_status st = fs::symlink_status(live, ec);
  if (fs::is_directory(st)) {
    throw CoreError::io("cannot replace " + live.string() + ": " +
                        std::make_error_code(std::errc::is_a_directory).message());
  }
  if (fs::exists(st)) log.move(live, aside);
  log.move(staged, live);
}

// `safety` is set once the safety copy's folder is made.
std::string apply(const fs::path& workspace, const Json& marker, MoveLog& log, fs::path& safety) {
  const fs::path staging = workspace / kPendingRestoreDir;
  const fs::path staged_db = staging / kDatabaseMember;
  if (!fs::is_regular_file(staged_db)) {
    throw CoreError::validation(
        "the staged restore is incomplete (no database) — nothing was replaced");
  }
  const Json source_file =
      marker.is_object() && marker.contains("source_file") ? marker["source_file"] : Json(nullptr);

  // The safety copy of the workspace as it is.
  safety = free_safety_dir(workspace_subfolder(workspace, kBackupsDir));
  make_folders(safety / "files");
  const fs::path live_db = workspace / kDatabaseMember;
  if (exists_no_follow(live_db)) copy_into(live_db, safety / kDatabaseMember);
  for (const std::string& rel : list_workspace_files(workspace)) {
    copy_into(workspace / rel, safety / "files" / rel);
  }
  Json note = {{"before_restoring", source_file}, {"taken_at", now_iso8601()}};
  write_file_replacing(safety / "safety.json", json::to_pretty(note));

  // The staged files, then the database. The live database's journal files
  // go with its safety copy: left beside the restored database, SQLite would
  // replay them into it.
  const fs::path aside = staging / kReplacedDir;
  const fs::path staged_files = staging / "files";
  if (fs::is_directory(staged_files)) {
    std::vector<std::string> names;
    list_files_recursive(staged_files, "", names);
    for (const std::string& rel : names) {
      replace_linked_folders(log, workspace, rel, aside / "links");
      put_in_place(log, staged_files / rel, workspace / rel, aside / "files" / rel);
    }
  }
  for (const char* suffix : kJournalSuffixes) {
    fs::path journal = live_db;
    journal += suffix;
    if (exists_no_follow(journal)) log.move(journal, safety / journal.filename());
  }
  put_in_place(log, staged_db, live_db, aside / kDatabaseMember);

  // Removing the marker is what makes the restore done; the rest of the
  // staging folder is only leftovers after that.
  std::error_code ec;
  fs::remove(staging / kRestoreMarkerFileName, ec);
  if (ec) {
    throw CoreError::io("cannot remove " + (staging / kRestoreMarkerFileName).string() + ": " +
                        ec.message());
  }
  fs::remove_all(staging, ec);

  Json summary = {{"applied", true},
                  {"safety_dir", name_to_text(safety.native())},
                  {"source_file", source_file}};
  return "Loomaris: staged restore applied: " + json::to_compact(summary);
}

}  // namespace

std::optional<std::string> apply_staged_restore(const fs::path& workspace) {
  std::optional<Json> marker = read_pending_restore_marker(workspace);
  if (!marker) {
    // Without its marker the folder is no restore: what an apply killed
    // after it removed the marker, or a cancel killed part way, left.
    std::error_code ignored;
    fs::remove_all(workspace / kPendingRestoreDir, ignored);
    return std::nullopt;
  }
  MoveLog log;
  fs::path safety;
  try {
    return apply(workspace, *marker, log, safety);
  } catch (const std::exception& e) {
    std::string why = e.what();
    if (std::optional<std::string> undo_error = log.undo()) {
      // The safety copy is now the workspace as it was: it stays.
      why += "; putting the moved files back also failed: " + *undo_error;
    } else {
      // The workspace is as it was, so the safety copy of this try is of no
      // use; kept, every start that tries again would add a copy of the
      // whole workspace.
      std::error_code ignored;
      fs::remove_all(workspace / kPendingRestoreDir / kReplacedDir, ignored);
      if (!safety.empty()) fs::remove_all(safety, ignored);
    }
    return "Loomaris: staged restore NOT applied (" + why +
           "); the current workspace is untouched and the restore stays staged";
  }
}

}  // namespace loomaris::workspace
