/*
 * Decides which workspace files a backup carries, and holds small helpers for times and names. The
 * rules are kept as name lists: top folders skipped whole, top folders whose files rows name,
 * files skipped at the top, and file endings skipped at any depth. The recursive walk applies them
 * to the disk, while is_left_out_of_workspace_walk applies the skipping ones to the text of a
 * path, so a change to a list reaches both.
 */
#include "workspace/file_walk.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "base/core_error.hpp"
#include "base/dates.hpp"
#include "frame/program_hold.hpp"
#include "text/lossy_utf8.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

int64_t unix_now_secs() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A clock set before 1970 gives 0, not a negative time.
  return secs < 0 ? 0 : secs;
}

std::string compact_utc_stamp(int64_t seconds) {
  std::string iso = format_unix_time_iso(seconds);
  std::string out;
  for (char c : iso) {
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alnum) out += c;
  }
  // Done after the loop, which would have dropped the '-'. "1970-01-01T00:00:00Z" is first
  // "19700101T000000Z" and ends as "19700101-000000".
  std::replace(out.begin(), out.end(), 'T', '-');
  if (!out.empty() && out.back() == 'Z') out.pop_back();
  return out;
}

std::string name_to_text(std::string_view raw) {
  return text::to_utf8_lossy(raw);
}

namespace {

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool is_skipped_top_folder(std::string_view name) {
  // "backups" holds the archives themselves; carrying it would pack the older ones into each new
  // one.
  return name == "backups" || name == "pending-restore" || name == "support" || name == "models" ||
         name == frame::kProgramsFolderName;
}

// The folders the areas write their files into, each file named by a row.
bool is_written_top_folder(std::string_view name) {
  return name == "exports" || name == "generations" || name == "board";
}

bool is_skipped_top_file(std::string_view name) {
  // The lock files belong to the programs running now, not to the workspace.
  return name == "loomaris.db" || name == "loomaris.db.pre-v2-backup" ||
         name == frame::kHoldFileName || name == frame::kStartGateFileName;
}

bool is_skipped_file_name(std::string_view name) {
  // Unfinished files and SQLite's side files, which belong to a live database and mean nothing
  // without it.
  return ends_with(name, ".part") || ends_with(name, "-wal") || ends_with(name, "-shm") ||
         ends_with(name, "-journal");
}

[[noreturn]] void throw_io(const std::string& what, const fs::path& p, const std::error_code& ec) {
  throw CoreError::io(what + " " + p.string() + ": " + ec.message());
}

}  // namespace

bool is_workspace_folder_name(std::string_view relative_path) {
  return is_skipped_top_folder(relative_path) || is_written_top_folder(relative_path);
}

bool is_left_out_of_workspace_walk(std::string_view relative_path) {
  // Only a path with a slash has a top folder: "backups/a.zip" is left out by its folder, while a
  // bare "backups" is judged as a file name.
  size_t slash = relative_path.find('/');
  if (slash != std::string_view::npos) {
    if (is_skipped_top_folder(relative_path.substr(0, slash))) return true;
  } else if (is_skipped_top_file(relative_path)) {
    return true;
  }
  size_t last = relative_path.rfind('/');
  std::string_view name =
      last == std::string_view::npos ? relative_path : relative_path.substr(last + 1);
  return is_skipped_file_name(name);
}

bool is_in_row_folder(std::string_view relative_path) {
  // Without a slash find gives npos and the whole text is compared, so "board" itself counts.
  return is_written_top_folder(relative_path.substr(0, relative_path.find('/')));
}

// An empty `relative` marks the workspace's own top level, where alone the rules for top folders
// and top files hold; a "loomaris.db" deeper down is carried. Results are appended to `out` as
// paths joined with '/'.
void walk_workspace_files(const fs::path& folder, const std::string& relative,
                          std::vector<std::string>& out, bool row_folders) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) throw_io("cannot list", folder, ec);
  struct Entry {
    std::string name;
    fs::path path;
  };
  std::vector<Entry> entries;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) throw_io("cannot list", folder, ec);
    entries.push_back({it->path().filename().string(), it->path()});
  }
  // A failed increment turns the iterator into the end one, so the loop stops as if finished;
  // without this test a partly read folder would pass for a complete one.
  if (ec) throw_io("cannot list", folder, ec);
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  for (const Entry& e : entries) {
    // symlink_status looks at the link itself, so links are skipped and the walk can neither leave
    // the workspace through one nor run in a circle.
    fs::file_status st = fs::symlink_status(e.path, ec);
    if (ec) throw_io("cannot read", e.path, ec);
    if (fs::is_symlink(st)) continue;
    const std::string& name = e.name;
    std::string rel = relative.empty() ? name : relative + "/" + name;
    if (fs::is_directory(st)) {
      if (relative.empty() && is_skipped_top_folder(name)) continue;
      if (relative.empty() && !row_folders && is_written_top_folder(name)) continue;
      walk_workspace_files(e.path, rel, out, row_folders);
      continue;
    }
    // Only regular files are carried: reading a FIFO, socket or device node
    // would block the backup or pour out endless bytes.
    if (!fs::is_regular_file(st)) continue;
    if (relative.empty() && is_skipped_top_file(name)) continue;
    if (is_skipped_file_name(name)) continue;
    out.push_back(std::move(rel));
  }
}

namespace {

std::vector<std::string> listed_files(const fs::path& workspace, bool row_folders) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::file_status st = fs::status(workspace, ec);
  // A missing workspace gives an empty list, not an error.
  if (ec || !fs::exists(st)) return out;
  walk_workspace_files(workspace, "", out, row_folders);
  // Sorting each folder is not enough for whole paths: the walk gives "a/x" before "a.txt", but
  // '.' sorts before '/', so "a.txt" comes first here.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::string> list_workspace_files(const fs::path& workspace) {
  return listed_files(workspace, true);
}

std::vector<std::string> list_workspace_files_outside_row_folders(const fs::path& workspace) {
  return listed_files(workspace, false);
}

}  // namespace loomaris::workspace
