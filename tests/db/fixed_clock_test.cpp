// The tests' fixed clock reaches every way the core asks SQLite for the time.
#include <gtest/gtest.h>

#include "db/db_clock.hpp"
#include "support/fixed_clock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

std::string sql_now(db::Connection& db) {
  auto stmt = db.prepare("SELECT datetime('now'), date('now')");
  stmt.step();
  return stmt.get_text(0) + " " + stmt.get_text(1);
}

TEST(FixedClock, FixesDatetimeNowAndTheDatabaseClock) {
  testing::TestWorkspace ws;
  {
    test::FixedClock clock("2025-12-16T10:00:05Z");
    EXPECT_EQ(sql_now(ws.core().db), "2025-12-16 10:00:05 2025-12-16");
    EXPECT_EQ(db::db_now_iso8601(ws.core().db), "2025-12-16T10:00:05Z");
    EXPECT_EQ(db::db_today(ws.core().db), "2025-12-16");
    clock.set("2000-02-29");
    EXPECT_EQ(sql_now(ws.core().db), "2000-02-29 00:00:00 2000-02-29");
    clock.set("1999-12-31T23:59:59");
    EXPECT_EQ(sql_now(ws.core().db), "1999-12-31 23:59:59 1999-12-31");
  }
  // Without a fixed clock the real one answers again.
  EXPECT_NE(sql_now(ws.core().db).substr(0, 4), "1999");
}

TEST(FixedClock, RefusesTextThatIsNotATime) {
  for (const char* bad : {"", "2025-1-16", "2025-12-16T10", "tomorrow"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(test::FixedClock{bad}, std::invalid_argument);
  }
}

}  // namespace
}  // namespace loomaris
