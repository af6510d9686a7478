// The three audit writers: compact sorted details, the actor rule, dropped insert errors.
#include <gtest/gtest.h>

#include <string>

#include "people/audit.hpp"
#include "people_fixture.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

// Reads the log through the separate sqlite3 program, so a row must be committed to show up.
// Columns are joined by "|" and a null prints as "-". The GLOB prints 1 when created_at looks like
// "2024-01-31 09:05:00", which keeps the expected text free of the clock.
std::string rows(TestWorkspace& ws) {
  return run_command("sqlite3 " + shell_quote((ws.dir() / "loomaris.db").string()) +
                     " \"SELECT ifnull(user_id,'-'), action, ifnull(detail,'-'), "
                     "created_at GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] "
                     "[0-9][0-9]:[0-9][0-9]:[0-9][0-9]' FROM audit_log ORDER BY id\"");
}

}  // namespace

TEST(Audit, WritersAndTheirDetails) {
  TestWorkspace ws;
  int64_t chief = add_user(ws, {"chief", "CEO", true});
  auto& db = ws.core().db;
  people::insert_audit_log(db, chief, "rnd.trend_spotted", body(R"({"b": 1, "a": "x"})"));
  // The id is the text "1", not a number, so the row is written without a user and prints "-".
  people::insert_audit_log_from_body(ws.core(), body(R"({"actor_id":"1"})"), "backup.create",
                                     body(R"({"n":[1,2]})"));
  // A Json string keeps its quotes in the detail column, while the text writer below stores its
  // words bare.
  people::insert_audit_log_from_body(ws.core(), body(R"({"actor_id":1})"), "backup.create",
                                     Json("plain"));
  people::insert_audit_log_text(db, chief, "user.create", "created user x with role Viewer");
  EXPECT_EQ(rows(ws),
            "1|rnd.trend_spotted|{\"a\":\"x\",\"b\":1}|1\n"
            "-|backup.create|{\"n\":[1,2]}|1\n"
            "1|backup.create|\"plain\"|1\n"
            "1|user.create|created user x with role Viewer|1\n");
}

TEST(Audit, FailedInsertIsDroppedAndTheCallerGoesOn) {
  TestWorkspace ws;
  auto& db = ws.core().db;
  // No user 42: the foreign key refuses the row, and no writer reports it.
  EXPECT_NO_THROW(people::insert_audit_log_text(db, 42, "user.create", "x"));
  EXPECT_NO_THROW(people::insert_audit_log(db, 42, "stock.grn", Json::object()));
  EXPECT_NO_THROW(
      people::insert_audit_log_from_body(ws.core(), body(R"({"actor_id":42})"), "a.b", Json(1)));
  // Zero rows shows that the foreign key really refused the inserts; with the key unenforced,
  // three rows would be here.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log"), 0);
  // The connection is still usable for the operation's own writes.
  add_user(ws, {"chief", "CEO", true});
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM users"), 1);
}
