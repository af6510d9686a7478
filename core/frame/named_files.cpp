#include "frame/named_files.hpp"

#include "base/workspace_folder.hpp"

namespace loomaris::frame {

std::vector<NamedFile> asset_files(db::Connection& db, const std::filesystem::path& workspace) {
  std::vector<NamedFile> files;
  if (!db.table_exists("assets")) return files;
  db::Statement st = db.prepare("SELECT path, bytes, sha256 FROM assets ORDER BY id");
  while (st.step()) {
    std::optional<std::filesystem::path> file = workspace_file_of(workspace, st.get_text(0));
    if (!file) continue;
    files.push_back({std::move(*file), st.get_opt_int64(1), st.get_opt_text(2)});
  }
  return files;
}

}  // namespace loomaris::frame
