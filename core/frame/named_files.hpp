// The files the database's rows name, as an area reports them for a backup:
// which file of the workspace a row names and what the row says of its bytes,
// so that one of several files waiting to take that name can be told apart.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::frame {

struct NamedFile {
  // The file of this workspace the row names (joined onto the workspace folder).
  std::filesystem::path file;
  // The size and SHA-256 (lower-case hex) the row records, where it records them.
  std::optional<int64_t> bytes;
  std::optional<std::string> sha256;
};

// A column of a row that names a file, as text or a whole number; none when
// it holds no value of that type or text that is not UTF-8 (a damaged or
// crafted row): a backup passes over what it cannot read instead of failing.
std::optional<std::string> readable_text(const db::Statement& row, int column);
std::optional<int64_t> readable_int64(const db::Statement& row, int column);

// The files the `assets` rows name, each found as workspace_file_of finds it;
// a row whose path names no file of the workspace is passed over.
std::vector<NamedFile> asset_files(db::Connection& db, const std::filesystem::path& workspace);

}  // namespace loomaris::frame
