/*
 * Gathers the files named by stored assets, board rows and done jobs into one list, turns each
 * into a path relative to the workspace, and merges duplicates through a map keyed by that path.
 */
#include "workspace/row_files.hpp"

#include <map>
#include <system_error>

#include "ai/job_outputs.hpp"
#include "frame/named_files.hpp"
#include "seasons/board_files.hpp"
#include "workspace/file_walk.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

fs::path absolute_normal(const fs::path& p) {
  std::error_code ec;
  fs::path absolute = fs::absolute(p, ec);
  return (ec ? p : absolute).lexically_normal();
}

}  // namespace

std::vector<RowFile> files_rows_name(db::Connection& db, const fs::path& workspace) {
  std::vector<frame::NamedFile> named = frame::asset_files(db, workspace);
  for (const std::vector<frame::NamedFile>& more :
       {seasons::board_row_files(db, workspace), ai::done_job_output_files(db, workspace)}) {
    named.insert(named.end(), more.begin(), more.end());
  }
  const fs::path root = absolute_normal(workspace);
  std::map<std::string, RowFile> by_path;
  for (frame::NamedFile& file : named) {
    const std::string relative =
        absolute_normal(file.file).lexically_relative(root).generic_string();
    // With the root /w, /w/board/a.png becomes board/a.png and is kept, while /x/a.png becomes
    // ../x/a.png and is dropped, as is the root itself, which gives a single dot.
    if (relative.empty() || relative == "." || relative.starts_with("..")) continue;
    if (!is_in_row_folder(relative) || relative.find('/') == std::string::npos) continue;
    if (is_left_out_of_workspace_walk(relative)) continue;
    RowFile& entry = by_path[relative];
    entry.relative = relative;
    // The first row to record a value wins, assets before the others; later rows only fill gaps.
    if (!entry.bytes) entry.bytes = file.bytes;
    if (!entry.sha256) entry.sha256 = std::move(file.sha256);
  }
  std::vector<RowFile> files;
  files.reserve(by_path.size());
  for (auto& [relative, file] : by_path) files.push_back(std::move(file));
  return files;
}

}  // namespace loomaris::workspace
