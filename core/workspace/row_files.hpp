// The files that a database's rows name in the folders whose files rows
// govern (exports, generations, board), as each area that owns such rows
// reports them: the stored files (assets), the studio board and the pictures
// of done jobs. A backup carries exactly these from those folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::workspace {

struct RowFile {
  // Relative to the workspace folder, "/" between parts ("board/x.png").
  std::string relative;
  // What a row records of the file's bytes, where one does.
  std::optional<int64_t> bytes;
  std::optional<std::string> sha256;
};

// Each file the rows of `db` name inside the workspace's row folders, once,
// in byte order of the relative paths; a file two rows name keeps what either
// records of it. Names the workspace walk leaves out (parts, journals) are
// never listed.
std::vector<RowFile> files_rows_name(db::Connection& db, const std::filesystem::path& workspace);

}  // namespace loomaris::workspace
