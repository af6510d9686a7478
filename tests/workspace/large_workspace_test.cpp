// A backup and a restore of a workspace with a file far larger than the
// memory they may use, through the request driver as whole processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "json/strict_reader.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;

constexpr size_t kBigFileBytes = size_t{64} << 20;
// The driver's own start and its threads' buffers fit well below this; the
// file alone is larger.
constexpr int64_t kPeakBound = int64_t{48} << 20;
// AddressSanitizer's shadow memory and quarantine say nothing of the program's
// own use, so the bound is checked in the ordinary build only.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kPeakIsMeasured = false;
#else
constexpr bool kPeakIsMeasured = true;
#endif

struct DriverRun {
  std::vector<Json> replies;
  int64_t peak_bytes = 0;  // the process's peak resident memory
};

// Runs the request driver on the workspace with one request, measured by
// /usr/bin/time: a process of its own whose child starts small, where a child
// of this test would be charged with this process's memory at its start.
DriverRun run_measured(const fs::path& workspace, const Json& request) {
  TempDir scratch;
  const fs::path in = scratch.path() / "requests.jsonl";
  const fs::path out = scratch.path() / "replies.jsonl";
  const fs::path peak = scratch.path() / "peak.txt";
  test::spit(in, request.dump() + "\n");
  int status = -1;
  run_command("/usr/bin/time -f %M -o " + shell_quote(peak.string()) + " " +
                  shell_quote(std::string(LOOMARIS_BIN_DIR) + "/loomaris-api") + " " +
                  shell_quote(workspace.string()) + " < " + shell_quote(in.string()) + " > " +
                  shell_quote(out.string()),
              &status);
  EXPECT_EQ(status, 0);
  DriverRun run;
  run.peak_bytes = std::stoll(test::slurp(peak)) * 1024;
  std::istringstream lines(test::slurp(out));
  for (std::string line; std::getline(lines, line);)
    run.replies.push_back(json::parse_strict(line));
  return run;
}

// Written a MiB at a time, so that this test's own memory stays small.
void write_hex_file(const fs::path& path, size_t n) {
  fs::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  constexpr size_t kChunk = size_t{1} << 20;
  for (size_t done = 0; done < n; done += kChunk) {
    file << test::hex_text(std::min(kChunk, n - done), static_cast<uint32_t>(done / kChunk));
  }
}

TEST(LargeWorkspace, BackupAndRestoreStayWithinBoundedMemory) {
  TempDir ws;
  const fs::path big = ws.path() / "exports" / "big.txt";
  write_hex_file(big, kBigFileBytes);
  testing::run_driver(ws.path(), "");
  ASSERT_EQ(testing::workspace_sqlite(ws.path(), test::name_in_a_row_sql("exports/big.txt")), "");

  DriverRun backup = run_measured(
      ws.path(),
      Json{{"method", "POST"}, {"path", "/api/v1/settings/backups"}, {"body", Json::object()}});
  ASSERT_EQ(backup.replies.size(), 1u);
  ASSERT_EQ(backup.replies[0]["status"], 201) << backup.replies[0].dump();
  if (kPeakIsMeasured) {
    EXPECT_LT(backup.peak_bytes, kPeakBound);
  }
  const Json& result = backup.replies[0]["body"]["backup"];
  const fs::path archive = result["path"].get<std::string>();
  EXPECT_EQ(test::third_party_archive_faults(archive), "");
  EXPECT_EQ(test::one_deflate_stream(archive, "files/exports/big.txt", big,
                                     kBigFileBytes / (128 << 10) - 1),
            "ok");

  DriverRun restore =
      run_measured(ws.path(), Json{{"method", "POST"},
                                   {"path", "/api/v1/settings/restore"},
                                   {"body", Json{{"file_name", result["file_name"]}}}});
  ASSERT_EQ(restore.replies.size(), 1u);
  ASSERT_EQ(restore.replies[0]["status"], 200) << restore.replies[0].dump();
  if (kPeakIsMeasured) {
    EXPECT_LT(restore.peak_bytes, kPeakBound);
  }
  int status = -1;
  run_command("cmp " + shell_quote(big.string()) + " " +
                  shell_quote((ws.path() / "pending-restore/files/exports/big.txt").string()),
              &status);
  EXPECT_EQ(status, 0);
}

// More files than the end record's 16-bit count holds: the archive carries
// the ZIP64 end records, the ZIP tools list every member, and a restore of it
// reads it back whole.
TEST(LargeWorkspace, SeventyThousandFilesAreBackedUpAndRestored) {
  constexpr int kFiles = 70000;
  testing::TestWorkspace ws;
  // Each named by its row, so each is pinned on the way.
  db::Transaction rows(ws.core().db);
  for (int folder = 0; folder < kFiles / 1000; ++folder) {
    const std::string batch = "generations/batch-" + std::to_string(folder);
    fs::create_directories(ws.dir() / batch);
    for (int i = 0; i < 1000; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      std::ofstream(ws.dir() / batch / name, std::ios::binary) << folder << '/' << i;
      test::name_in_a_row(ws.core().db, batch + "/" + name);
    }
  }
  rows.commit();
  const ApiReply made = ws.call("POST", "/api/v1/settings/backups", Json::object());
  ASSERT_EQ(made.status, 201) << made.body;
  EXPECT_EQ(made.body["backup"]["file_count"], kFiles);
  const std::string zip = made.body["backup"]["path"].get<std::string>();
  const std::string members = std::to_string(kFiles + 2);
  int status = -1;
  const std::string listed = run_command("unzip -l " + shell_quote(zip) + " | tail -1", &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(listed.find(members + " files"), std::string::npos) << listed;
  EXPECT_EQ(
      run_command("python3 -c 'import sys, zipfile\n"
                  "z = zipfile.ZipFile(sys.argv[1])\n"
                  "print(len(z.namelist()), z.read(\"files/generations/batch-69/f999.txt\"))' " +
                  shell_quote(zip) + " 2>&1"),
      members + " b'69/999'\n");

  const ApiReply staged = ws.call("POST", "/api/v1/settings/restore",
                                  Json{{"file_name", made.body["backup"]["file_name"]}});
  ASSERT_EQ(staged.status, 200) << staged.body;
  size_t restored = 0;
  for (const auto& entry :
       fs::recursive_directory_iterator(ws.dir() / "pending-restore" / "files")) {
    if (entry.is_regular_file()) ++restored;
  }
  EXPECT_EQ(restored, size_t{kFiles});
  EXPECT_EQ(test::slurp(ws.dir() / "pending-restore/files/generations/batch-12/f345.txt"),
            "12/345");
}

}  // namespace
}  // namespace loomaris::workspace
