// Two programs on one workspace, as processes: a request driver kept open
// while another starts, is killed or backs up at the same moment. A staged
// restore is applied only by a program that has the workspace alone, and two
// backups at once each leave an archive of their own.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/driver_process.hpp"
#include "support/racing_drivers.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::driver_request;
using loomaris::testing::DriverProcess;
using loomaris::testing::TempDir;
using loomaris::testing::workspace_sqlite;

int status_of(const Json& reply) {
  return reply["status"].get<int>();
}

Json add_season(DriverProcess& program, const std::string& name) {
  return program.ask(driver_request("POST", "seasons", Json{{"name", name}}));
}

const std::string kWaitLine =
    "Loomaris: a staged restore waits until the other program on this workspace closes";

// Both programs bring a new workspace's schema up to date as they start; one
// at a time, so neither meets the other's half-added columns.
TEST(TwoPrograms, BothStartOnANewWorkspaceAtOnce) {
  for (int round = 0; round < 5; ++round) {
    TempDir dir;
    const fs::path ws = dir.path() / "workspace";
    DriverProcess first(ws);
    DriverProcess second(ws);
    for (DriverProcess* program : {&first, &second}) {
      const Json modules = program->ask(driver_request("GET", "modules"));
      EXPECT_EQ(status_of(modules), 200) << "round " << round << ": " << modules;
    }
  }
}

TEST(TwoPrograms, AStagedRestoreWaitsUntilNoOtherProgramHasTheWorkspace) {
  TempDir dir;
  TempDir logs;
  const fs::path ws = dir.path() / "workspace";
  DriverProcess first(ws, logs.path() / "first.err");
  ASSERT_EQ(status_of(add_season(first, "Before the backup")), 201);
  const Json backup = first.ask(driver_request("POST", "settings/backups", Json::object()));
  ASSERT_EQ(status_of(backup), 201) << backup;
  ASSERT_EQ(status_of(add_season(first, "After the backup")), 201);
  const Json staged = first.ask(driver_request(
      "POST", "settings/restore", Json{{"file_name", backup["body"]["backup"]["file_name"]}}));
  ASSERT_EQ(status_of(staged), 200) << staged;
  EXPECT_EQ(staged["body"]["waits_for_other_program"], false);

  // A second program starts beside the first: the restore waits, and says so
  // on the console and to either program.
  DriverProcess second(ws, logs.path() / "second.err");
  ASSERT_EQ(status_of(second.ask(driver_request("GET", "modules"))), 200);
  EXPECT_NE(test::slurp(logs.path() / "second.err").find(kWaitLine), std::string::npos)
      << test::slurp(logs.path() / "second.err");
  EXPECT_TRUE(fs::exists(ws / "pending-restore" / "marker.json"));
  EXPECT_TRUE(test::safety_copies(ws).empty());
  for (DriverProcess* program : {&first, &second}) {
    const Json waiting = program->ask(driver_request("GET", "settings/restore"));
    EXPECT_EQ(waiting["body"]["waits_for_other_program"], true) << waiting;
    EXPECT_EQ(waiting["body"]["pending"]["source_file"], backup["body"]["backup"]["file_name"]);
  }

  // Both programs' writes land in the one live database.
  ASSERT_EQ(status_of(add_season(first, "First beside second")), 201);
  ASSERT_EQ(status_of(add_season(second, "Second beside first")), 201);
  const std::string all_four =
      "Before the backup\nAfter the backup\nFirst beside second\nSecond beside first\n";
  EXPECT_EQ(workspace_sqlite(ws, "SELECT name FROM seasons ORDER BY id"), all_four);

  // A killed program holds nothing back: with the second program alone the
  // restore no longer waits for another one, and once it has closed, the
  // next start applies it.
  first.kill();
  EXPECT_EQ(
      second.ask(driver_request("GET", "settings/restore"))["body"]["waits_for_other_program"],
      false);
  second.close_input();
  EXPECT_EQ(second.wait(), 0);
  {
    DriverProcess next(ws, logs.path() / "next.err");
    ASSERT_EQ(status_of(next.ask(driver_request("GET", "modules"))), 200);
    next.close_input();
    EXPECT_EQ(next.wait(), 0);
  }
  EXPECT_NE(test::slurp(logs.path() / "next.err").find("Loomaris: staged restore applied: "),
            std::string::npos)
      << test::slurp(logs.path() / "next.err");
  EXPECT_FALSE(fs::exists(ws / "pending-restore"));
  EXPECT_EQ(workspace_sqlite(ws, "SELECT name FROM seasons ORDER BY id"), "Before the backup\n");
  // The database the restore replaced, with every write both programs
  // answered as done, is the safety copy.
  const std::vector<fs::path> copies = test::safety_copies(ws);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(workspace_sqlite(copies[0], "SELECT name FROM seasons ORDER BY id"), all_four);
}

TEST(TwoPrograms, TwoBackupsAtOnceEachLeaveAWholeArchive) {
  TempDir dir;
  const fs::path ws = dir.path() / "workspace";
  // Enough to read that the two backups overlap: files, and one large
  // enough that its deflated form waits in a temporary file.
  for (int i = 0; i < 60; ++i) {
    test::spit(ws / "exports" / ("file-" + std::to_string(i) + ".txt"),
               test::hex_text(20000, static_cast<uint32_t>(i)));
  }
  test::spit(ws / "board" / "large.bin", test::hex_text(size_t{18} << 20, 99));
  testing::run_driver(ws, "");  // the workspace made before the two start
  constexpr int kRounds = 5;
  const std::vector<Json> backups(kRounds,
                                  driver_request("POST", "settings/backups", Json::object()));
  const testing::RaceReplies replies = testing::race_drivers(ws, backups, backups);

  std::set<std::string> names;
  for (const std::vector<Json>* side : {&replies.first, &replies.second}) {
    for (const Json& reply : *side) {
      ASSERT_EQ(status_of(reply), 201) << reply;
      const Json& made = reply["body"]["backup"];
      names.insert(made["file_name"].get<std::string>());
      const fs::path path = made["path"].get<std::string>();
      EXPECT_EQ(fs::file_size(path), made["bytes"].get<uint64_t>()) << path;
      int status = -1;
      const std::string out = testing::run_command(
          "unzip -tq " + testing::shell_quote(path.string()) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << path << ": " << out;
    }
  }
  EXPECT_EQ(names.size(), size_t{2 * kRounds});
  // Nothing of either program is left behind in the backups folder.
  for (const auto& entry : fs::directory_iterator(ws / "backups")) {
    EXPECT_EQ(entry.path().extension(), ".zip") << entry.path();
  }
}

}  // namespace
}  // namespace loomaris::workspace
