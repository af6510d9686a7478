/*
 * Pins how failures become replies and what an unexpected one does to the shared core. A table of
 * hand-built CoreError values and a set of errors provoked from a real SQLite connection both go
 * through error_to_reply, which picks the status, the code and the wording. The last test goes
 * through SharedCore instead, where an exception escaping the locked callable shuts out later
 * callers. Each test builds its own state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "base/api_reply.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/canonical_writer.hpp"

namespace loomaris {
namespace {

// Status and body are joined so that one comparison covers both, and a mismatch prints the whole
// reply.
std::string reply_text(const ApiReply& r) {
  return std::to_string(r.status) + " " + json::to_compact(r.body);
}

TEST(CoreErrors, RepliesByKind) {
  struct Case {
    CoreError error;
    const char* reply;
  } cases[] = {
      {CoreError::not_found("size chart", 12),
       R"j(404 {"error":{"code":"not_found","message":"size chart not found: id 12"}})j"},
      {CoreError::locked("tech pack"),
       R"j(409 {"error":{"code":"locked","message":"tech pack is locked"}})j"},
      {CoreError::unsupported_schema_version("3"),
       R"j(500 {"error":{"code":"internal","message":"unsupported schema version: 3"}})j"},
      {CoreError::unknown_core("LMR-X"),
       "400 {\"error\":{\"code\":\"unknown_core\",\"message\":\"unknown AI core codename: LMR-X "
       "(expected one of LMR\u00b7D1, LMR\u00b7L1, LMR\u00b7S1, LMR\u00b7V1, LMR\u00b7M1, "
       "LMR\u00b7B1)\"}}"},
      {CoreError::invalid_job_status("paused"),
       R"j(400 {"error":{"code":"invalid_job_status","message":"invalid job status: paused (expected queued, running, done or failed)"}})j"},
      {CoreError::validation("share_pct must be between 0 and 100, got 150"),
       R"j(400 {"error":{"code":"validation","message":"validation error: share_pct must be between 0 and 100, got 150"}})j"},
      {CoreError::forbidden("no"),
       R"j(403 {"error":{"code":"forbidden","message":"forbidden: no"}})j"},
      {CoreError::unauthorized("who"),
       R"j(401 {"error":{"code":"unauthorized","message":"unauthorized: who"}})j"},
      {CoreError::conflict("taken"),
       R"j(409 {"error":{"code":"conflict","message":"conflict: taken"}})j"},
      {CoreError::invalid_transition("draft to shipped"),
       R"j(409 {"error":{"code":"invalid_transition","message":"invalid status transition: draft to shipped"}})j"},
      {CoreError::json("bad"),
       R"j(500 {"error":{"code":"internal","message":"json error: bad"}})j"},
      {CoreError::io("gone"), R"j(500 {"error":{"code":"internal","message":"io error: gone"}})j"},
      {CoreError::sql("Query returned no rows"),
       R"j(500 {"error":{"code":"internal","message":"database error: Query returned no rows"}})j"},
      // Worded whole: an internal fault, and a service failure with its own status and code.
      {CoreError::internal("season vanished after create"),
       R"j(500 {"error":{"code":"internal","message":"season vanished after create"}})j"},
      {CoreError::service(422, "job_closed", "the job is closed"),
       R"j(422 {"error":{"code":"job_closed","message":"the job is closed"}})j"},
  };
  for (const auto& c : cases) EXPECT_EQ(reply_text(error_to_reply(c.error)), c.reply);
  // Code and message pass through as given, and an empty message still appears as a member.
  EXPECT_EQ(reply_text(error_reply(400, "x", "")), R"j(400 {"error":{"code":"x","message":""}})j");
  // debug() shows the kind and its bare arguments, not the sentence a client reads; a negative id
  // is printed as it is.
  EXPECT_EQ(CoreError::not_found("user", -4).debug(), "NotFound(user, -4)");
}

// Every kind of constraint SQLite reports is a 409 conflict with SQLite's message.
TEST(CoreErrors, ConstraintFailuresAreConflicts) {
  auto db = db::Connection::open_in_memory();
  db.exec(
      "CREATE TABLE p (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, n INTEGER CHECK (n > 0));"
      "CREATE TABLE c (id INTEGER PRIMARY KEY, p_id INTEGER NOT NULL REFERENCES p(id));"
      "INSERT INTO p (id, name, n) VALUES (1, 'a', 1);");
  // Each statement breaks one rule against the seeded row (1, 'a', 1) and is rejected, so the
  // table stays as seeded for the next. A repeated INTEGER PRIMARY KEY is reported by SQLite as
  // UNIQUE, hence p.id in the last case.
  struct Case {
    const char* sql;
    const char* sqlite_message;
  } cases[] = {
      {"INSERT INTO p (name, n) VALUES ('a', 1)", "UNIQUE constraint failed: p.name"},
      {"INSERT INTO p (name, n) VALUES (NULL, 1)", "NOT NULL constraint failed: p.name"},
      {"INSERT INTO p (name, n) VALUES ('b', 0)", "CHECK constraint failed: n > 0"},
      {"INSERT INTO c (p_id) VALUES (99)", "FOREIGN KEY constraint failed"},
      {"INSERT INTO p (id, name, n) VALUES (1, 'z', 1)", "UNIQUE constraint failed: p.id"},
  };
  for (const auto& c : cases) {
    // The index comes from pointer distance, which holds only while c is a reference into cases; a
    // copy would break it.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    try {
      db.execute(c.sql);
      // Reached only if the statement was accepted; without it a missing constraint would pass
      // unnoticed.
      ADD_FAILURE() << c.sql;
    } catch (const CoreError& e) {
      auto reply = error_to_reply(e);
      EXPECT_EQ(reply.status, 409) << c.sql;
      EXPECT_EQ(reply.body["error"]["code"], "conflict");
      EXPECT_EQ(reply.body["error"]["message"],
                std::string("conflicts with existing data: ") + c.sqlite_message);
    }
  }
  // Not a constraint: a 500 with SQLite's own message.
  try {
    db.execute("SELECT * FROM missing_table");
    ADD_FAILURE();
  } catch (const CoreError& e) {
    auto reply = error_to_reply(e);
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body["error"]["message"], "database error: no such table: missing_table");
  }
}

TEST(SharedCore, UnexpectedFailureUnderTheLockPoisonsItForGood) {
  SharedCore core(new_core_state(db::Connection::open_in_memory()));
  EXPECT_EQ(core.with_lock([](CoreState&) { return 1; }), 1);
  // A std::logic_error is not a CoreError: it reaches the caller with its type intact, and the
  // core is marked poisoned on the way out.
  EXPECT_THROW(core.with_lock([](CoreState&) -> int { throw std::logic_error("bug"); }),
               std::logic_error);
  EXPECT_TRUE(core.is_poisoned());
  // Two rounds, because being refused once must not clear the poison.
  for (int i = 0; i < 2; ++i) {
    try {
      core.with_lock([](CoreState&) { return 0; });
      ADD_FAILURE();
    } catch (const PoisonedLock& e) {
      EXPECT_STREQ(e.what(), "core state lock poisoned");
    }
  }
}

}  // namespace
}  // namespace loomaris
