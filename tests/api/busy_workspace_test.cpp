// Another program holding the workspace's write lock past the wait: the
// write is answered 503 "busy" with its sentence (never 500 "internal"),
// reads go on meanwhile, and the same request passes once the lock is let go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

// What is refused from what is stored is refused at once while another
// program (the sqlite3 shell) holds the write lock, with the reply it gives
// once the lock is free, never 503 busy after the five-second wait: an
// unknown route and the sign-in gate (which speaks before an unknown route's
// 404, and refuses a body that is not a JSON object). A change that passes
// them still waits its turn and answers busy.
TEST(BusyWorkspace, ARefusalAnswersAtOnceUnderAnotherProgramsLock) {
  testing::TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, must_change) VALUES "
      "(1, 'chief', 'CEO', 'x', 0), (2, 'temp', 'Viewer', 'x', 1)");
  const Json season = Json{{"name", "Winter 2027"}};
  struct Case {
    const char* what;
    const char* setup;  // SQL run before the lock is taken
    const char* method;
    const char* path;
    std::optional<Json> body;
    int status;
    const char* code;
    std::string message;
  };
  const char* off = "DELETE FROM app_settings WHERE key = 'session.enabled'";
  const char* nobody =
      "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('session.enabled', '1');"
      "DELETE FROM workspace_session";
  const char* chief =
      "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('session.enabled', '1');"
      "INSERT OR REPLACE INTO workspace_session (id, user_id, token) VALUES (1, 1, 't')";
  const char* temporary =
      "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('session.enabled', '1');"
      "INSERT OR REPLACE INTO workspace_session (id, user_id, token) VALUES (1, 2, 't')";
  const std::string signed_out = "sign-in is on for this workspace — sign in before making changes";
  const std::string not_object = "request body must be a JSON object";
  const Case cases[] = {
      {"an unknown route", off, "POST", "/api/v1/nothing", Json::object(), 404, "not_found",
       "unknown route: POST /api/v1/nothing"},
      {"a method no row takes", off, "DELETE", "/api/v1/seasons", std::nullopt, 404, "not_found",
       "unknown route: DELETE /api/v1/seasons"},
      {"nobody signed in", nobody, "POST", "/api/v1/seasons", season, 401, "unauthorized",
       signed_out},
      {"the gate before an unknown route", nobody, "POST", "/api/v1/nothing", Json::object(), 401,
       "unauthorized", signed_out},
      {"a GET that writes, signed out", nobody, "GET", "/api/v1/sales/orders/1/invoice",
       std::nullopt, 401, "unauthorized", signed_out},
      {"a temporary password", temporary, "POST", "/api/v1/seasons", season, 403,
       "password_change_required",
       "this account still uses a temporary password — set a new password before making changes"},
      {"another actor named", chief, "POST", "/api/v1/seasons",
       Json{{"name", "Winter 2027"}, {"actor_id", 2}}, 403, "forbidden",
       "this request names user 2 as the actor, but chief is signed in — the signed-in user is "
       "the actor"},
      {"a list for a body", chief, "POST", "/api/v1/seasons", Json::array({season}), 400,
       "validation", not_object},
      {"a text for a body", chief, "POST", "/api/v1/nothing", Json("Winter"), 400, "validation",
       not_object},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ws.core().db.exec(c.setup);
    ApiReply unlocked = ws.call(c.method, c.path, c.body);
    ApiReply locked;
    std::chrono::steady_clock::duration took{};
    {
      testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
      const auto start = std::chrono::steady_clock::now();
      locked = ws.call(c.method, c.path, c.body);
      took = std::chrono::steady_clock::now() - start;
    }
    // Far below the five seconds a change waits for its turn.
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    EXPECT_EQ(locked.status, c.status) << locked.body.dump();
    EXPECT_EQ(testing::error_code(locked), c.code);
    EXPECT_EQ(testing::error_message(locked), c.message);
    EXPECT_EQ(locked.body, unlocked.body);
    EXPECT_EQ(locked.status, unlocked.status);
  }
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT count(*) FROM seasons"), "0\n");

  // A change the gate lets through waits its turn as before.
  ws.core().db.exec(chief);
  ws.core().db.exec("PRAGMA busy_timeout = 150");
  ws.shared().set_write_turn_wait(150);
  {
    testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
    ApiReply waited = ws.call("POST", "/api/v1/seasons", season);
    EXPECT_EQ(waited.status, 503) << waited.body.dump();
    EXPECT_EQ(testing::error_message(waited), kBusy);
  }
  EXPECT_EQ(ws.call("POST", "/api/v1/seasons", season).status, 201);
}

// A session whose user has been disabled (a Project Manager who disabled
// themselves keeps the row) is nobody at once while another program (the
// sqlite3 shell) holds the write lock, as it is unlocked: every kind of change
// and an unknown route answer 401 at once, and the reads that name the
// signed-in user answer at once without one. Ending the stored row waits for
// a write turn: the first change once the lock is let go ends it.
TEST(BusyWorkspace, ADisabledUsersSessionIsRefusedAtOnceUnderAnotherProgramsLock) {
  testing::TestWorkspace ws;
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash, disabled) VALUES "
      "(1, 'karim', 'Project Manager', 'x', 1);"
      "INSERT OR REPLACE INTO app_settings (key, value) VALUES ('session.enabled', '1');"
      "INSERT INTO workspace_session (id, user_id, token) VALUES (1, 1, 't')");
  const Json season = Json{{"name", "Winter 2027"}};
  const std::string signed_out = "sign-in is on for this workspace — sign in before making changes";
  struct Case {
    const char* what;
    const char* method;
    const char* path;
    std::optional<Json> body;
    int status;
  };
  const Case cases[] = {
      {"a change", "POST", "/api/v1/seasons", season, 401},
      {"an unknown route", "POST", "/api/v1/nothing", Json::object(), 401},
      {"a GET that writes", "GET", "/api/v1/sales/orders/1/invoice", std::nullopt, 401},
      {"a change keeping its own transaction", "POST", "/api/v1/settings/backups", Json::object(),
       401},
      {"who is signed in", "GET", "/api/v1/session/me", std::nullopt, 200},
      {"the team's list", "GET", "/api/v1/team/members", std::nullopt, 200},
  };
  {
    testing::ShellWriteLock shell(ws.dir() / "loomaris.db");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const auto start = std::chrono::steady_clock::now();
      ApiReply reply = ws.call(c.method, c.path, c.body);
      // Far below the five seconds a change waits for its turn.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
      EXPECT_EQ(reply.status, c.status) << reply.body.dump();
      if (c.status == 401) {
        EXPECT_EQ(testing::error_code(reply), "unauthorized");
        EXPECT_EQ(testing::error_message(reply), signed_out);
      }
    }
    ApiReply me = ws.call("GET", "/api/v1/session/me");
    EXPECT_EQ(me.body, (Json{{"enabled", true}, {"must_change", false}, {"user", nullptr}}));
  }
  // The row was left for a write turn; nothing else was written.
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT count(*) FROM workspace_session"), "1\n");
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT count(*) FROM seasons"), "0\n");
  EXPECT_FALSE(std::filesystem::exists(ws.dir() / "backups"));

  ApiReply unlocked = ws.call("POST", "/api/v1/seasons", season);
  EXPECT_EQ(unlocked.status, 401) << unlocked.body.dump();
  EXPECT_EQ(testing::error_message(unlocked), signed_out);
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT count(*) FROM workspace_session"), "0\n");
}

}  // namespace
}  // namespace loomaris
