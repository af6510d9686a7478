// held_sum: exact while the total fits, held at the limit on its side when it
// does not (where SQLite's SUM stops the query), NULL without values.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "db/sqlite.hpp"

namespace loomaris {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(HeldSum, ExactWhileItFitsHeldBeyond) {
  db::Connection db = db::Connection::open_in_memory();
  db.exec("CREATE TABLE t (g INTEGER, v)");
  struct Case {
    std::string values;  // SQL rows of group 1
    std::string expected;
  };
  const Case cases[] = {
      {"(1, 2), (1, 3), (1, NULL)", "5"},
      {"(1, 9223372036854775807), (1, 1)", std::to_string(kMax)},
      // Past the limit and back: the exact total fits, so it is the answer.
      {"(1, 9223372036854775807), (1, 9223372036854775807), (1, -9223372036854775807)",
       std::to_string(kMax)},
      {"(1, 9223372036854775807), (1, 5), (1, -10)", std::to_string(kMax - 5)},
      {"(1, -9223372036854775808), (1, -1)", std::to_string(kMin)},
      // A product that left 64 bits arrives as a REAL.
      {"(1, 9223372036854775807 * 2), (1, 1)", std::to_string(kMax)},
      {"(1, 2.9), (1, '4')", "6"},
      {"(1, NULL)", "null"},
      {"(2, 1)", "null"},
  };
  for (const auto& c : cases) {
    db.exec("DELETE FROM t; INSERT INTO t (g, v) VALUES " + c.values);
    auto st = db.prepare("SELECT held_sum(v) FROM t WHERE g = 1");
    ASSERT_TRUE(st.step());
    std::optional<int64_t> sum = st.get_opt_int64(0);
    EXPECT_EQ(sum ? std::to_string(*sum) : "null", c.expected) << c.values;
  }
  // SUM on the same rows stops the query: the failure held_sum is there to avoid.
  db.exec("DELETE FROM t; INSERT INTO t (g, v) VALUES (1, 9223372036854775807), (1, 1)");
  EXPECT_THROW(db.query_int64("SELECT SUM(v) FROM t"), CoreError);
}

}  // namespace
}  // namespace loomaris
