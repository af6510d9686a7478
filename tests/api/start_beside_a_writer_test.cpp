// A program starting while another program (the sqlite3 shell) holds the
// workspace's write lock for longer than the wait: the start writes only
// what it finds missing and never waits for the lock, so the program starts,
// its reads answer, its writes answer 503 busy until the lock goes, and a
// seed row the start could not add is added by a later start. Only a schema
// that lacks a table or a column must wait for the lock.
#include <gtest/gtest.h>

#include <chrono>

#include "support/driver_process.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;
using testing::driver_request;
using testing::DriverProcess;

std::string sql(const fs::path& db, const std::string& statement) {
  return testing::run_command("sqlite3 " + testing::shell_quote(db.string()) + " " +
                              testing::shell_quote(statement));
}

// A workspace set up by one start of the driver.
void set_up(const fs::path& ws) {
  DriverProcess first(ws);
  first.close_input();
  ASSERT_EQ(first.wait(), 0);
}

TEST(StartBesideAWriter, StartsAnswersReadsAndWritesOnceTheLockGoes) {
  testing::TempDir dir;
  const fs::path ws = dir.path() / "ws";
  const fs::path db = ws / "loomaris.db";
  set_up(ws);
  // Seed rows a start puts back: with the lock held it cannot.
  sql(db,
      "DELETE FROM social_days WHERE key = 'winter'; DELETE FROM marketing_channels WHERE "
      "key = 'sms'");

  testing::ShellWriteLock lock(db);
  const auto started = steady_clock::now();
  DriverProcess driver(ws, dir.path() / "stderr.txt");
  Json read = driver.ask(driver_request("GET", "seasons"));
  EXPECT_EQ(read["status"], 200) << read.dump();
  EXPECT_LT(steady_clock::now() - started, std::chrono::seconds(2));
  Json refused = driver.ask(driver_request("POST", "seasons", Json{{"name", "Winter 2027"}}));
  EXPECT_EQ(refused["status"], 503) << refused.dump();
  EXPECT_EQ(refused["body"]["error"]["code"], "busy");
  lock.release();
  Json landed = driver.ask(driver_request("POST", "seasons", Json{{"name", "Winter 2027"}}));
  EXPECT_EQ(landed["status"], 201) << landed.dump();
  driver.close_input();
  EXPECT_EQ(driver.wait(), 0);
  EXPECT_EQ(sql(db, "SELECT count(*) FROM social_days WHERE key = 'winter'"), "0\n");

  // The next start, with nobody writing, adds what the first left out.
  set_up(ws);
  EXPECT_EQ(sql(db, "SELECT count(*) FROM social_days WHERE key = 'winter'"), "1\n");
  EXPECT_EQ(sql(db, "SELECT count(*) FROM marketing_channels WHERE key = 'sms'"), "1\n");
  EXPECT_EQ(sql(db, "SELECT count(*) FROM seasons WHERE name = 'Winter 2027'"), "1\n");
}

// A column a release adds cannot be left for later: the statements name it.
// That start waits its turn for the lock and, past the wait, does not start.
TEST(StartBesideAWriter, AMissingColumnWaitsForTheLock) {
  testing::TempDir dir;
  const fs::path ws = dir.path() / "ws";
  const fs::path db = ws / "loomaris.db";
  set_up(ws);
  sql(db, "ALTER TABLE seasons DROP COLUMN unit_target");
  {
    testing::ShellWriteLock lock(db);
    DriverProcess driver(ws, dir.path() / "stderr.txt");
    driver.close_input();
    EXPECT_EQ(driver.wait(), 1);
    EXPECT_NE(
        testing::run_command("cat " + testing::shell_quote((dir.path() / "stderr.txt").string()))
            .find("cannot open the workspace: \"the workspace is busy"),
        std::string::npos);
  }
  set_up(ws);
  EXPECT_EQ(sql(db, "SELECT count(*) FROM pragma_table_info('seasons') WHERE name = 'unit_target'"),
            "1\n");
}

}  // namespace
}  // namespace loomaris
