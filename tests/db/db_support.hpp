// Helpers of the database suite: the sqlite3 shell on a file, golden files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "api/open_workspace.hpp"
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

// Every column of every table, one line each, for comparing with the golden file.
inline constexpr const char* kTableInfoQuery =
    "SELECT m.name, p.cid, p.name, p.type, p.\"notnull\", ifnull(p.dflt_value, ''), p.pk > 0 "
    "FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' "
    "ORDER BY m.name, p.cid";

// One start of the workspace in the folder, as the driver makes it.
inline void open_once(const std::filesystem::path& dir) {
  (void)api::open_workspace(dir);
}

inline std::string dump(const std::filesystem::path& db) {
  return sqlite_shell(db, ".dump");
}

inline std::filesystem::path db_file(const std::filesystem::path& dir) {
  return dir / "loomaris.db";
}

}  // namespace loomaris::testing
