// Another program holding the workspace's write lock past the wait: the
// write is answered 503 "busy" with its sentence (never 500 "internal"),
// reads go on meanwhile, and the same request passes once the lock is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "base/core_error.hpp"
#include "db/sqlite.hpp"
#include "support/replies.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

constexpr const char* kBusy = "the workspace is busy — another program is writing to it; try again";

TEST(BusyWorkspace, AHeldWriteLockAnswersBusyAndTheSameRequestPassesAfterIt) {
  testing::TestWorkspace ws;
  // The wait is the connection's own; short here so the test does not sit out five seconds.
  ws.core().db.exec("PRAGMA busy_timeout = 150");
  ws.shared().set_write_turn_wait(150);
  ws.core().db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');"
      "INSERT INTO styles (season_id, code, name) VALUES (1, 'PJ-01', 'Panjabi')");
  struct Case {
    const char* method;
    const char* path;
    Json body;
    int status_after;
  };
  const Case cases[] = {
      {"POST", "/api/v1/seasons", Json{{"name", "Winter 2027"}}, 201},
      {"POST", "/api/v1/stock/grn",
       Json{{"season_id", 1},
            {"style_id", 1},
            {"colourway", "Navy"},
            {"size_label", "M"},
            {"qty", 3}},
       201},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    {
      db::Connection other = db::Connection::open(ws.dir() / "loomaris.db");
      other.exec("BEGIN IMMEDIATE");
      ApiReply refused = ws.call(c.method, c.path, c.body);
      EXPECT_EQ(refused.status, 503) << refused.body.dump();
      EXPECT_EQ(testing::error_code(refused), "busy");
      EXPECT_EQ(testing::error_message(refused), kBusy);
      // Reads do not wait for a writer.
      EXPECT_EQ(ws.call("GET", "/api/v1/seasons").status, 200);
      other.exec("ROLLBACK");
    }
    ApiReply passed = ws.call(c.method, c.path, c.body);
    EXPECT_EQ(passed.status, c.status_after) << passed.body.dump();
  }
}

// The sqlite3 shell, another program, holding the lock for a moment.
TEST(BusyWorkspace, TheSqliteShellHoldingTheLockIsABusyWorkspace) {
  testing::TestWorkspace ws;
  ws.core().db.exec("PRAGMA busy_timeout = 150");
  ws.shared().set_write_turn_wait(150);
  const std::string db = testing::shell_quote((ws.dir() / "loomaris.db").string());
  FILE* shell = popen(("sqlite3 " + db + " >/dev/null 2>&1").c_str(), "w");
  ASSERT_NE(shell, nullptr);
  fputs("BEGIN IMMEDIATE;\nINSERT INTO seasons (name) VALUES ('held');\n", shell);
  fflush(shell);
  // The shell has the lock once its insert has run. A probe connection that
  // does not wait asks for the lock until it is refused; it writes nothing,
  // and a slow start of the shell (a loaded machine) only lengthens the wait.
  db::Connection probe = db::Connection::open(ws.dir() / "loomaris.db");
  probe.exec("PRAGMA busy_timeout = 0");
  bool held = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!held && std::chrono::steady_clock::now() < deadline) {
    try {
      probe.exec("BEGIN IMMEDIATE");
      probe.exec("ROLLBACK");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } catch (const CoreError&) {
      held = true;
    }
  }
  ASSERT_TRUE(held) << "the sqlite3 shell never took the lock";
  ApiReply refused = ws.call("POST", "/api/v1/seasons", Json{{"name", "Winter 2027"}});
  EXPECT_EQ(refused.status, 503) << refused.body.dump();
  EXPECT_EQ(testing::error_message(refused), kBusy);
  fputs("ROLLBACK;\n", shell);
  pclose(shell);
  EXPECT_EQ(ws.call("POST", "/api/v1/seasons", Json{{"name", "Winter 2027"}}).status, 201);
}

// A change waiting for another program's write lock waits outside this
// program's core lock: reads from other threads of the program (the
// interface sends them side by side) answer at once meanwhile, and the change
// itself lands once the lock is let go within its wait.
TEST(BusyWorkspace, ReadsAnswerWhileAChangeWaitsForAnotherProgramsLock) {
  testing::TestWorkspace ws;
  std::optional<testing::ShellWriteLock> shell;
  shell.emplace(ws.dir() / "loomaris.db");
  std::atomic<bool> change_done = false;
  ApiReply change;
  std::thread writer([&] {
    change = ws.call("POST", "/api/v1/seasons", Json{{"name", "Winter 2027"}});
    change_done = true;
  });
  // Long enough for the change to be waiting; short of its five seconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const char* reads[] = {"/api/v1/seasons", "/api/v1/social/days", "/api/v1/approvals/pending"};
  for (const char* path : reads) {
    SCOPED_TRACE(path);
    const auto start = std::chrono::steady_clock::now();
    ApiReply reply = ws.call("GET", path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
  }
  EXPECT_FALSE(change_done) << "the change did not wait for the lock";
  shell->release();
  writer.join();
  EXPECT_EQ(change.status, 201) << change.body.dump();
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(),
                                      "SELECT count(*) FROM seasons WHERE name = 'Winter 2027'"),
            "1\n");
}

}  // namespace
}  // namespace loomaris
