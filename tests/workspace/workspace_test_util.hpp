// Small helpers shared by the workspace suites.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::workspace::test {

inline std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every file below a folder (links included as what they are), by relative path.
inline std::map<std::string, std::string> tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  if (!std::filesystem::exists(root)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(root);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->is_regular_file()) {
      out[std::filesystem::relative(it->path(), root).string()] = slurp(it->path());
    }
  }
  return out;
}

// A database file made from SQL text, closed again.
inline void make_database(const std::filesystem::path& path, const std::string& sql) {
  std::filesystem::create_directories(path.parent_path());
  db::Connection db = db::Connection::open(path);
  db.exec(sql);
}

inline std::string sqlite_dump(const std::filesystem::path& db) {
  return loomaris::testing::run_command("sqlite3 " + loomaris::testing::shell_quote(db.string()) +
                                        " .dump");
}

}  // namespace loomaris::workspace::test
