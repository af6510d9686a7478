// Small helpers shared by the workspace suites.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "api/schema_table.hpp"
#include "db/sqlite.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::workspace::test {

// The program a suite's backups and stagings run in: no running program's
// name, so what they leave behind counts as dead to the next clean-up.
inline constexpr std::string_view kTestProgram = "";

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

// The safety copies that starts applying a restore took, in backups/.
inline std::vector<std::filesystem::path> safety_copies(const std::filesystem::path& workspace) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(workspace / "backups", ec)) {
    if (entry.path().filename().string().rfind("safety-", 0) == 0) out.push_back(entry.path());
  }
  return out;
}

// A stored file's row naming the workspace file at `relative` ("exports/a.pdf"):
// a backup carries the files of exports, generations and board that rows name.
inline void name_in_a_row(db::Connection& db, std::string_view relative) {
  db.execute("INSERT INTO assets (kind, path) VALUES ('test_file', ?1)", std::string(relative));
}

// The same SQL for the sqlite3 shell, for a workspace a program made.
inline std::string name_in_a_row_sql(std::string_view relative) {
  std::string quoted;
  for (char c : relative) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "INSERT INTO assets (kind, path) VALUES ('test_file', '" + quoted + "');";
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

// What the sqlite3 shell prints for `sql` on the database file, its errors
// included.
inline std::string sqlite3_shell(const std::filesystem::path& db, const std::string& sql) {
  return loomaris::testing::run_command("sqlite3 " + loomaris::testing::shell_quote(db.string()) +
                                        " " + loomaris::testing::shell_quote(sql) + " 2>&1");
}

// Random hex digits: deflate shrinks them to about half, so a large text of
// them stays large once deflated.
inline std::string hex_text(size_t n, uint32_t seed) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::mt19937 gen(seed);
  std::string s(n, '0');
  for (char& c : s) c = kHex[gen() & 0xF];
  return s;
}

// What unzip -t, 7z t and Python's zipfile find wrong with an archive (empty
// when all three pass it).
inline std::string third_party_archive_faults(const std::filesystem::path& zip) {
  using loomaris::testing::run_command;
  using loomaris::testing::shell_quote;
  const std::string q = shell_quote(zip.string());
  std::string faults;
  int status = -1;
  std::string out = run_command("unzip -tq " + q + " 2>&1", &status);
  if (status != 0) faults += "unzip: " + out;
  out = run_command("7z t " + q + " 2>&1", &status);
  if (status != 0 || out.find("Everything is Ok") == std::string::npos) faults += "7z: " + out;
  out = run_command(
      "python3 -c 'import sys, zipfile\nassert zipfile.ZipFile(sys.argv[1]).testzip() "
      "is None' " +
          q + " 2>&1",
      &status);
  if (status != 0) faults += "zipfile: " + out;
  return faults;
}

// Python's zlib inflates the stored bytes of a deflated member as one raw
// deflate stream, ending exactly where the member ends, into the bytes of
// `original`; the stream carries at least `flush_marks` sync-flush marks
// (the seams of blocks deflated apart). Answers "ok" or what is wrong.
inline std::string one_deflate_stream(const std::filesystem::path& zip, const std::string& member,
                                      const std::filesystem::path& original, size_t flush_marks) {
  using loomaris::testing::run_command;
  using loomaris::testing::shell_quote;
  const std::string script =
      "import struct, sys, zipfile, zlib\n"
      "i = zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2])\n"
      "assert i.compress_type == 8, 'stored'\n"
      "with open(sys.argv[1], 'rb') as f:\n"
      "    f.seek(i.header_offset)\n"
      "    n, x = struct.unpack('<HH', f.read(30)[26:30])\n"
      "    f.seek(i.header_offset + 30 + n + x)\n"
      "    packed = f.read(i.compress_size)\n"
      "d = zlib.decompressobj(-15)\n"
      "out = d.decompress(packed)\n"
      "assert d.eof and d.unused_data == b'' and d.unconsumed_tail == b'', 'not one stream'\n"
      "assert out == open(sys.argv[3], 'rb').read(), 'other bytes'\n"
      "assert packed.count(b'\\0\\0\\xff\\xff') >= int(sys.argv[4]), 'no block seams'\n"
      "print('ok')\n";
  std::string out =
      run_command("python3 -c " + shell_quote(script) + " " + shell_quote(zip.string()) + " " +
                  shell_quote(member) + " " + shell_quote(original.string()) + " " +
                  std::to_string(flush_marks) + " 2>&1 | tail -n 1");
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace loomaris::workspace::test
