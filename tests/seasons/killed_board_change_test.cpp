// A board change killed (SIGKILL, as a crash or a power button does) at each
// moment it changes a file: the request driver saves a board file or removes
// one with a stand-in loaded by LD_PRELOAD that kills it just before its N-th
// such call, for every N. The start after each kill leaves every row with its
// file and every file of the board folder with its row (no part left), the
// change made whole or not at all, and a backup made then carries the board
// files of the rows only (read with Python's zipfile, the rows with the
// sqlite3 shell).
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "support/kill_stand_in.hpp"
#include "support/workspace_fixture.hpp"
#include "text/base64.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;
using testing::run_command;
using testing::shell_quote;
using testing::TempDir;

const std::string kDriver = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";

std::string png(size_t size, char fill) {
  std::string bytes = "\x89PNG\r\n\x1a\n";
  bytes.resize(size, fill);
  return bytes;
}

std::string request_line(const std::string& method, const std::string& path,
                         const Json& body = Json::object()) {
  return json::to_compact(Json{{"method", method}, {"path", "/api/v1/" + path}, {"body", body}}) +
         "\n";
}

void copy_workspace(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// The driver on `ws` answering the lines of `requests`, with the stand-in
// killing it before its `kill_at`-th call (0: never). Answers whether it was
// killed.
bool run_killed_at(const fs::path& ws, const fs::path& requests, long kill_at,
                   const fs::path& count_file = {}) {
  int status = 0;
  run_command(testing::kill_stand_in(kill_at, count_file) + " exec " + shell_quote(kDriver) + " " +
                  shell_quote(ws.string()) + " < " + shell_quote(requests.string()) +
                  " > /dev/null 2>&1",
              &status);
  if (status == -1) return true;
  EXPECT_EQ(status, 0) << "kill at " << kill_at;
  return false;
}

// The names of the files the rows name, as the sqlite3 shell reads them.
Names row_files(const fs::path& ws) {
  std::istringstream rows(testing::workspace_sqlite(ws, "SELECT path FROM studio_board"));
  Names names;
  for (std::string path; std::getline(rows, path);) names.insert(fs::path(path).filename());
  return names;
}

// The rows' ids, in order.
std::string row_ids(const fs::path& ws) {
  return testing::workspace_sqlite(ws, "SELECT group_concat(id) FROM studio_board ORDER BY id");
}

// Every entry of the board folder, parts included.
Names board_entries(const fs::path& ws) {
  Names names;
  for (const auto& entry : fs::directory_iterator(ws / "board")) {
    names.insert(entry.path().filename());
  }
  return names;
}

// The board files a backup carries, as Python's zipfile lists them.
Names backed_up_board_files(const fs::path& zip) {
  std::istringstream listed(
      run_command("python3 -c 'import sys, zipfile\n"
                  "for n in zipfile.ZipFile(sys.argv[1]).namelist():\n"
                  "    if n.startswith(\"files/board/\"): print(n[12:])' " +
                  shell_quote(zip.string())));
  Names names;
  for (std::string name; std::getline(listed, name);) names.insert(name);
  return names;
}

TEST(KilledBoardChange, EveryKillLeavesEachRowWithItsFileAndNoFileWithoutItsRow) {
  if (!testing::kKillStandInLoads) {
    GTEST_SKIP() << "the stand-in cannot be loaded before the sanitizer's runtime";
  }
  TempDir dir;
  const fs::path pristine = dir.path() / "pristine";
  const fs::path ws = dir.path() / "ws";
  // Two files on the board, the first of them the one removed.
  int status = 0;
  for (char fill : {'a', 'b'}) {
    const Json body = {{"data_base64", text::base64_encode(png(300, fill))}};
    testing::run_driver(pristine, request_line("POST", "studio/board", body), &status);
    ASSERT_EQ(status, 0);
  }
  ASSERT_EQ(row_ids(pristine), "1,2\n");
  ASSERT_EQ(board_entries(pristine), row_files(pristine));

  struct Change {
    const char* what;
    std::string request;
    const char* ids_after;
  } const changes[] = {
      {"a save",
       request_line("POST", "studio/board", {{"data_base64", text::base64_encode(png(400, 'c'))}}),
       "1,2,3\n"},
      {"a removal", request_line("DELETE", "studio/board/1"), "2\n"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    const fs::path requests = dir.path() / "requests.jsonl";
    std::ofstream(requests, std::ios::binary) << change.request;
    // The calls of a whole run, and of its start alone: the kills that
    // matter come after the start.
    const fs::path count = dir.path() / "count";
    copy_workspace(pristine, ws);
    ASSERT_FALSE(run_killed_at(ws, requests, 0, count));
    ASSERT_EQ(row_ids(ws), change.ids_after);
    const long calls = std::stol(run_command("cat " + shell_quote(count.string())));
    copy_workspace(pristine, ws);
    const fs::path nothing = dir.path() / "nothing.jsonl";
    std::ofstream(nothing, std::ios::binary) << "";
    ASSERT_FALSE(run_killed_at(ws, nothing, 0, count));
    const long start_calls = std::stol(run_command("cat " + shell_quote(count.string())));
    ASSERT_GT(calls, start_calls);

    for (long n = start_calls + 1; n <= calls; ++n) {
      const std::string what =
          std::string(change.what) + " killed before call " + std::to_string(n);
      copy_workspace(pristine, ws);
      if (!run_killed_at(ws, requests, n)) continue;
      // The start after it, then the list and a backup.
      const std::vector<std::string> replies = testing::run_driver(
          ws, request_line("GET", "studio/board") + request_line("POST", "settings/backups"),
          &status);
      ASSERT_EQ(status, 0) << what;
      ASSERT_EQ(replies.size(), 2u) << what;
      const std::string ids = row_ids(ws);
      EXPECT_TRUE(ids == "1,2\n" || ids == change.ids_after) << what << ": " << ids;
      const Names rows = row_files(ws);
      EXPECT_EQ(board_entries(ws), rows) << what;
      const Json listed = json::parse_strict(replies[0]);
      for (const Json& file : listed["body"]["files"]) {
        EXPECT_TRUE(file["data_url"].is_string()) << what << ": " << file["path"];
      }
      const Json backup = json::parse_strict(replies[1]);
      ASSERT_EQ(backup["status"], 201) << what << ": " << replies[1];
      EXPECT_EQ(backed_up_board_files(backup["body"]["backup"]["path"].get<std::string>()), rows)
          << what;
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace loomaris
