/*
 * Lists the files that `assets` rows name, in id order; the column helpers turn a CoreError into
 * an empty value, so one damaged field doesn't end the listing.
 */
#include "frame/named_files.hpp"

#include "base/core_error.hpp"
#include "base/workspace_folder.hpp"

namespace loomaris::frame {

std::optional<std::string> readable_text(const db::Statement& row, int column) {
  try {
    return row.get_opt_text(column);
  } catch (const CoreError&) {
    return std::nullopt;
  }
}

std::optional<int64_t> readable_int64(const db::Statement& row, int column) {
  try {
    return row.get_opt_int64(column);
  } catch (const CoreError&) {
    return std::nullopt;
  }
}

std::vector<NamedFile> asset_files(db::Connection& db, const std::filesystem::path& workspace) {
  std::vector<NamedFile> files;
  // Preparing the query below would fail on a database without this table.
  if (!db.table_exists("assets")) return files;
  db::Statement st = db.prepare("SELECT path, bytes, sha256 FROM assets ORDER BY id");
  while (st.step()) {
    const std::optional<std::string> path = readable_text(st, 0);
    std::optional<std::filesystem::path> file =
        path ? workspace_file_of(workspace, *path) : std::nullopt;
    if (!file) continue;
    // An unreadable size or hash only leaves its field empty; the file is still listed.
    files.push_back({std::move(*file), readable_int64(st, 1), readable_text(st, 2)});
  }
  return files;
}

}  // namespace loomaris::frame
