// Helpers of the database suite: the sqlite3 shell on a file, golden files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

// Runs SQL through the sqlite3 shell on the file and returns its output.
inline std::string sqlite_shell(const std::filesystem::path& db, const std::string& sql) {
  return run_command("sqlite3 " + shell_quote(db.string()) + " " + shell_quote(sql) + " 2>&1");
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::string golden(const std::string& name) {
  return read_text_file(std::filesystem::path(LOOMARIS_SOURCE_DIR) / "tests/db/golden" / name);
}

inline std::filesystem::path db_file(const std::filesystem::path& dir) {
  return dir / "loomaris.db";
}

}  // namespace loomaris::testing
