// A start that applies a staged restore, killed (SIGKILL, as a crash or a
// power button does) at each moment it changes a file: the request driver
// runs with a stand-in loaded by LD_PRELOAD that kills it just before its
// N-th such call, for every N. After each kill the next start leaves the
// restored workspace, whole (the database checked by the sqlite3 shell, the
// files compared), never a mix of old and restored files and never a
// restore reported pending over it; one safety copy holds the old workspace,
// whole. A start that finds an apply which had finished its moves completes
// it and says so. The same holds where pending-restore/ lies on another file
// system than the workspace (the stand-in fails those renames with EXDEV), so
// that every move copies: a kill after a copy is in place but before its
// source goes leaves both ends of the move. A start whose undo of such a
// kill meets a failure (the stand-in fails one call with ENOSPC or EIO)
// opens no new database over the old one, and the start after it ends with
// the restored workspace, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "json/strict_reader.hpp"
#include "support/driver_process.hpp"
#include "support/kill_stand_in.hpp"
#include "workspace/backup.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_staging.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::run_command;
using loomaris::testing::shell_quote;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::workspace_sqlite;
using Files = std::map<std::string, std::string>;

const std::string kDriver = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";

// The workspace files (as a backup lists them) with their bytes.
Files workspace_files(const fs::path& ws) {
  Files out;
  for (const std::string& rel : list_workspace_files(ws)) out[rel] = test::slurp(ws / rel);
  return out;
}

// An old workspace, written by the driver (its last write still in the
// log, as a program killed left it) with a restore staged over it: the
// backup of another workspace that holds other seasons and files, one of
// them below a folder that is a link out of the workspace here.
struct Scene {
  TempDir dir;
  fs::path pristine = dir.path() / "pristine";
  fs::path outside = dir.path() / "outside";
  Files old_files, restored_files;

  Scene() {
    std::string archive;
    {
      TestWorkspace source;
      EXPECT_EQ(source.call("POST", "/api/v1/seasons", Json{{"name", "Restored Season"}}).status,
                201);
      const Files files = {{"notes.txt", "restored notes"},
                           {"exports/new.pdf", "%PDF-new"},
                           {"deep/new/n.txt", "new"},
                           {"linked/x.txt", "restored x"}};
      for (const auto& [rel, bytes] : files) test::spit(source.dir() / rel, bytes);
      test::name_in_a_row(source.core().db, "exports/new.pdf");
      archive = test::slurp(
          create_backup(source.core().db, source.dir(), "1.1.8", test::kTestProgram)["path"]
              .get<std::string>());
      restored_files = files;
    }
    {
      loomaris::testing::DriverProcess old(pristine);
      Json added = old.ask(
          loomaris::testing::driver_request("POST", "seasons", Json{{"name", "Old Season"}}));
      EXPECT_EQ(added["status"], 201) << added;
      old.kill();
    }
    EXPECT_TRUE(fs::exists(pristine / "loomaris.db-wal"));
    old_files = {{"notes.txt", "old notes"}, {"only-old.txt", "kept"}, {"exports/old.pdf", "%PDF"}};
    for (const auto& [rel, bytes] : old_files) test::spit(pristine / rel, bytes);
    test::spit(outside / "x.txt", "outside");
    fs::create_directory_symlink(outside, pristine / "linked");
    stage_restore(pristine, "b.zip", archive, test::kTestProgram, api::schema_areas());
    for (const auto& [rel, bytes] : old_files) restored_files.emplace(rel, bytes);
  }
};

void copy_workspace(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
}

// Where the staging folder lies: on the workspace's file system, or on
// another one, where every rename between the two fails with EXDEV.
enum class Staging { SameFileSystem, OtherFileSystem };

// The settings of the stand-in for a start killed before its `kill_at`-th
// call that changes a file (0: never); `count_file` gets the number of calls
// it made when it ends of itself.
std::string stand_in(Staging staging, long kill_at, const fs::path& count_file = {}) {
  return loomaris::testing::kill_stand_in(
      kill_at, count_file, staging == Staging::OtherFileSystem ? "pending-restore" : "");
}

// One start of the driver with the stand-in. Answers whether it was killed.
bool start_killed_at(Staging staging, const fs::path& ws, long kill_at,
                     const fs::path& count_file = {}) {
  int status = 0;
  run_command(stand_in(staging, kill_at, count_file) + " exec " + shell_quote(kDriver) + " " +
                  shell_quote(ws.string()) + " < /dev/null > /dev/null 2>&1",
              &status);
  if (status == -1) return true;
  EXPECT_EQ(status, 0) << "kill at " << kill_at;
  return false;
}

// How many calls that change a file a start on a copy of `ws` makes.
long calls_of_a_start(Staging staging, const fs::path& ws, const fs::path& scratch) {
  copy_workspace(ws, scratch);
  const fs::path count = scratch.string() + ".count";
  EXPECT_FALSE(start_killed_at(staging, scratch, 0, count));
  return std::stol(test::slurp(count));
}

// The files below the workspace a copy cut short left beside its destination.
std::vector<std::string> copies_cut_short(const fs::path& ws) {
  std::vector<std::string> out;
  for (auto it = fs::recursive_directory_iterator(ws); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = it->path().filename().string();
    if (name.ends_with(".moving.part")) out.push_back(fs::relative(it->path(), ws).string());
  }
  return out;
}

// A clean start after the kill, with one request for the staged restore;
// checks that it leaves the restored workspace whole. `marker_left` says
// whether the kill left the marker, so that this start must apply (or
// complete) the restore and say so. Its renames meet the file systems the
// killed start met.
void expect_restored_whole(const Scene& scene, Staging staging, const fs::path& ws,
                           bool marker_left, const std::string& what) {
  const fs::path errors = ws.string() + ".stderr";
  int status = 0;
  const std::string settings =
      staging == Staging::OtherFileSystem ? stand_in(staging, 0) + " " : std::string();
  const std::string reply = run_command(
      "printf '%s\\n' " + shell_quote(R"({"method":"GET","path":"/api/v1/settings/restore"})") +
          " | " + settings + shell_quote(kDriver) + " " + shell_quote(ws.string()) + " 2> " +
          shell_quote(errors.string()),
      &status);
  ASSERT_EQ(status, 0) << what << ": " << test::slurp(errors);
  EXPECT_EQ(reply,
            "{\"body\":{\"pending\":null,\"waits_for_other_program\":false},\"status\":200}\n")
      << what;

  const std::vector<fs::path> safety = test::safety_copies(ws);
  ASSERT_EQ(safety.size(), 1u) << what;
  const std::string line = test::slurp(errors);
  if (marker_left) {
    const std::string head = "Loomaris: staged restore applied: ";
    ASSERT_EQ(line.rfind(head, 0), 0u) << what << ": " << line;
    const Json summary = json::parse_strict(line.substr(head.size()));
    EXPECT_EQ(summary["safety_dir"], safety[0].string()) << what;
    EXPECT_EQ(summary["source_file"], "b.zip") << what;
  } else {
    EXPECT_EQ(line, "") << what;
  }

  EXPECT_FALSE(fs::exists(fs::symlink_status(ws / "pending-restore"))) << what;
  EXPECT_EQ(workspace_sqlite(ws, "PRAGMA integrity_check; SELECT name FROM seasons"),
            "ok\nRestored Season\n")
      << what;
  EXPECT_EQ(workspace_files(ws), scene.restored_files) << what;
  EXPECT_FALSE(fs::is_symlink(ws / "linked")) << what;
  EXPECT_EQ(copies_cut_short(ws), std::vector<std::string>()) << what;
  EXPECT_EQ(test::tree(scene.outside), (Files{{"x.txt", "outside"}})) << what;

  // The safety copy: the old database with its log, and the old files.
  EXPECT_EQ(workspace_sqlite(safety[0], "PRAGMA integrity_check; SELECT name FROM seasons"),
            "ok\nOld Season\n")
      << what;
  EXPECT_EQ(test::tree(safety[0] / "files"), scene.old_files) << what;
  EXPECT_EQ(json::parse_strict(test::slurp(safety[0] / "safety.json"))["before_restoring"], "b.zip")
      << what;
}

bool exists_in_staging(const fs::path& ws, const char* name) {
  return fs::exists(fs::symlink_status(ws / "pending-restore" / name));
}

// How many calls that change a file a start on a copy of `ws` makes in
// putting back what an earlier apply cut short moved: up to the removal of
// that apply's journal, the undo's last step.
long calls_of_an_undo(Staging staging, const fs::path& ws, const fs::path& scratch) {
  copy_workspace(ws, scratch);
  const fs::path log = scratch.string() + ".calls";
  run_command(stand_in(staging, 0) + " " + loomaris::testing::call_log_stand_in(log) + " exec " +
              shell_quote(kDriver) + " " + shell_quote(scratch.string()) +
              " < /dev/null > /dev/null 2>&1");
  std::istringstream lines(test::slurp(log));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream parts(line);
    long n = 0;
    std::string call, path;
    parts >> n >> call >> path;
    if ((call == "remove" || call.starts_with("unlink")) &&
        path.ends_with("/pending-restore/apply-journal")) {
      return n;
    }
  }
  ADD_FAILURE() << "the start removed no journal";
  return 0;
}

struct Outcome {
  int status = 0;
  std::string errors;  // what it wrote on its error stream
};

// One start of the driver whose `fail_at`-th call that changes a file fails
// with `error`.
Outcome start_failing_at(Staging staging, const fs::path& ws, long fail_at, int error) {
  const fs::path errors = ws.string() + ".stderr";
  Outcome out;
  run_command(stand_in(staging, 0) + " " + loomaris::testing::fail_stand_in(fail_at, error) +
                  " exec " + shell_quote(kDriver) + " " + shell_quote(ws.string()) +
                  " < /dev/null > /dev/null 2> " + shell_quote(errors.string()),
              &out.status);
  out.errors = test::slurp(errors);
  return out;
}

// The seasons of the database in `folder` with its log, read by the sqlite3
// shell from a copy, so that reading them changes nothing there.
std::string seasons_in(const fs::path& folder, const fs::path& scratch) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  for (const char* name : {"loomaris.db", "loomaris.db-wal"}) {
    if (fs::exists(folder / name)) fs::copy_file(folder / name, scratch / name);
  }
  return workspace_sqlite(scratch, "PRAGMA integrity_check; SELECT name FROM seasons");
}

// After a start whose undo met a failure: a start that stopped left in
// place the old database or the restored one, byte for byte, or none, never
// one it made; one that opened the workspace opened the old or the restored
// one. The old workspace is whole in place or in its one safety copy; a
// start that stopped names that copy, and none says the workspace is
// untouched unless it is as it was.
void expect_old_workspace_kept(const Scene& scene, const fs::path& ws, const Outcome& start,
                               const std::string& what) {
  const fs::path db = ws / "loomaris.db";
  const bool db_there = fs::exists(fs::symlink_status(db));
  const bool files_in_place =
      workspace_files(ws) == workspace_files(scene.pristine) && fs::is_symlink(ws / "linked");
  bool old_in_place = false;
  if (start.status != 0) {
    const std::string old_db = test::slurp(scene.pristine / "loomaris.db");
    if (db_there) {
      const std::string in_place = test::slurp(db);
      EXPECT_TRUE(in_place == old_db ||
                  in_place == test::slurp(scene.pristine / "pending-restore" / "loomaris.db"))
          << what << ": " << start.errors;
    }
    old_in_place =
        db_there && test::slurp(db) == old_db && fs::exists(ws / "loomaris.db-wal") &&
        test::slurp(ws / "loomaris.db-wal") == test::slurp(scene.pristine / "loomaris.db-wal") &&
        files_in_place;
  } else {
    const std::string seasons = seasons_in(ws, ws.string() + ".probe");
    EXPECT_TRUE(seasons == "ok\nOld Season\n" || seasons == "ok\nRestored Season\n")
        << what << ": " << seasons << start.errors;
    old_in_place = seasons == "ok\nOld Season\n" && files_in_place;
  }
  const std::vector<fs::path> safety = test::safety_copies(ws);
  EXPECT_LE(safety.size(), 1u) << what;
  const bool old_in_safety = safety.size() == 1 &&
                             seasons_in(safety[0], ws.string() + ".probe") == "ok\nOld Season\n" &&
                             test::tree(safety[0] / "files") == scene.old_files;
  EXPECT_TRUE(old_in_place || old_in_safety) << what << ": " << start.errors;
  if (start.status != 0 && start.errors.find("restore") != std::string::npos && !old_in_place) {
    EXPECT_NE(start.errors.find("nothing was opened: "), std::string::npos)
        << what << ": " << start.errors;
    EXPECT_NE(start.errors.find(safety[0].string()), std::string::npos)
        << what << ": " << start.errors;
  }
  if (!old_in_place) {
    EXPECT_EQ(start.errors.find("untouched"), std::string::npos) << what << ": " << start.errors;
  }
  EXPECT_EQ(test::tree(scene.outside), (Files{{"x.txt", "outside"}})) << what;
}

class KilledRestore : public ::testing::TestWithParam<Staging> {};

TEST_P(KilledRestore, EveryKillDuringAnApplyLeavesTheRestoredWorkspaceWhole) {
  if (!loomaris::testing::kKillStandInLoads)
    GTEST_SKIP() << "the stand-in cannot be loaded before the sanitizer's runtime";
  const Staging staging = GetParam();
  Scene scene;
  const fs::path ws = scene.dir.path() / "ws";
  const long calls = calls_of_a_start(staging, scene.pristine, ws);
  expect_restored_whole(scene, staging, ws, false, "a start that ran to its end");
  ASSERT_GT(calls, 20);

  std::optional<fs::path> cut_among_moves;
  bool met_moves_done = false;
  bool met_both_ends = false;
  for (long n = 1; n <= calls; ++n) {
    const std::string what = "killed before call " + std::to_string(n);
    copy_workspace(scene.pristine, ws);
    if (!start_killed_at(staging, ws, n)) continue;
    const bool marker_left = exists_in_staging(ws, "marker.json");
    // The fault this mends: killed once every move was done, before the
    // marker went.
    if (marker_left && !exists_in_staging(ws, "loomaris.db")) met_moves_done = true;
    // Killed while copying the database in, once the copy was in place and
    // before the staged one went: the old one set aside, both ends there.
    const bool both_ends = exists_in_staging(ws, "loomaris.db") &&
                           fs::exists(ws / "pending-restore" / ".replaced" / "loomaris.db") &&
                           fs::exists(ws / "loomaris.db");
    met_both_ends = met_both_ends || both_ends;
    // Killed among the file moves (across file systems, at both ends of the
    // database's): kept for the round below.
    const bool among_moves =
        staging == Staging::SameFileSystem
            ? exists_in_staging(ws, "loomaris.db") && fs::exists(ws / "deep" / "new" / "n.txt")
            : both_ends;
    if (!cut_among_moves && among_moves) {
      cut_among_moves = scene.dir.path() / "cut";
      copy_workspace(ws, *cut_among_moves);
    }
    expect_restored_whole(scene, staging, ws, marker_left, what);
    if (::testing::Test::HasFatalFailure()) return;
  }
  EXPECT_TRUE(met_moves_done);
  EXPECT_EQ(met_both_ends, staging == Staging::OtherFileSystem);

  // The start after a kill among the moves undoes them and applies the
  // restore afresh; killed again at each of its own changes, the start
  // after it still ends with the restored workspace, whole.
  ASSERT_TRUE(cut_among_moves);
  const long recovery_calls = calls_of_a_start(staging, *cut_among_moves, ws);
  expect_restored_whole(scene, staging, ws, false, "the start after a kill among the moves");
  for (long n = 1; n <= recovery_calls; ++n) {
    const std::string what =
        "the start after a kill among the moves, killed before call " + std::to_string(n);
    copy_workspace(*cut_among_moves, ws);
    if (!start_killed_at(staging, ws, n)) continue;
    expect_restored_whole(scene, staging, ws, exists_in_staging(ws, "marker.json"), what);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// A start killed at each moment of an apply, then a start whose undo of it
// meets one failure (a full disk or an I/O error, by turns) at each moment
// of that undo: that start opens no new database in place of the old one;
// it stops, naming the safety copy, or has put the old workspace back whole.
// A plain start after it finishes the undo and applies the restore. An undo
// goes through the records in reverse, so the undo after a later kill
// repeats that of an earlier one after its first few moments: each kill's
// undo fails at the moments that are new to it and at the first few,
// which put back the move the kill cut short.
TEST_P(KilledRestore, AnUndoThatMeetsAFailureOpensNothingAndALaterStartFinishesIt) {
  if (!loomaris::testing::kKillStandInLoads)
    GTEST_SKIP() << "the stand-in cannot be loaded before the sanitizer's runtime";
  const Staging staging = GetParam();
  Scene scene;
  const fs::path ws = scene.dir.path() / "ws";
  const fs::path cut = scene.dir.path() / "cut";
  const long calls = calls_of_a_start(staging, scene.pristine, ws);
  constexpr long kFirstMoments = 6;
  long previous_undo_calls = 0;
  size_t undos = 0;
  bool stopped = false;
  bool stopped_with_the_database_aside = false;
  for (long n = 1; n <= calls; ++n) {
    copy_workspace(scene.pristine, cut);
    if (!start_killed_at(staging, cut, n)) continue;
    // Only a kill among the moves leaves an undo to the next start.
    if (!exists_in_staging(cut, "apply-journal") || !exists_in_staging(cut, "loomaris.db") ||
        !exists_in_staging(cut, "marker.json")) {
      continue;
    }
    ++undos;
    const long undo_calls = calls_of_an_undo(staging, cut, ws);
    const long failed_moments =
        std::min(undo_calls, std::max(undo_calls - previous_undo_calls, 0L) + kFirstMoments);
    previous_undo_calls = undo_calls;
    for (long m = 1; m <= failed_moments; ++m) {
      const int error = m % 2 ? ENOSPC : EIO;
      const std::string what = "killed before call " + std::to_string(n) + ", then call " +
                               std::to_string(m) + " of the undo failing with " +
                               std::to_string(error);
      copy_workspace(cut, ws);
      const Outcome start = start_failing_at(staging, ws, m, error);
      expect_old_workspace_kept(scene, ws, start, what);
      if (start.status != 0) {
        stopped = true;
        // The fault this mends: the old database set aside, and none in its place.
        stopped_with_the_database_aside =
            stopped_with_the_database_aside ||
            (!fs::exists(ws / "loomaris.db") &&
             fs::exists(ws / "pending-restore" / ".replaced" / "loomaris.db"));
      }
      expect_restored_whole(scene, staging, ws, exists_in_staging(ws, "marker.json"),
                            what + ", then a plain start");
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(undos, 0u);
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(stopped_with_the_database_aside);
}

INSTANTIATE_TEST_SUITE_P(Staging, KilledRestore,
                         ::testing::Values(Staging::SameFileSystem, Staging::OtherFileSystem),
                         [](const ::testing::TestParamInfo<Staging>& info) {
                           return info.param == Staging::SameFileSystem ? "SameFileSystem"
                                                                        : "OtherFileSystem";
                         });

}  // namespace
}  // namespace loomaris::workspace
