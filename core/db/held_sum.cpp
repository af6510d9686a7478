#include "db/held_sum.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

#include "db/sqlite.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::db {

namespace {

__extension__ using Wide = __int128;

struct Running {
  Wide total;
  bool any;
};

void step(sqlite3_context* context, int, sqlite3_value** args) {
  // Zeroed by SQLite on first use.
  auto* running = static_cast<Running*>(sqlite3_aggregate_context(context, sizeof(Running)));
  if (!running) {
    sqlite3_result_error_nomem(context);
    return;
  }
  switch (sqlite3_value_numeric_type(args[0])) {
    case SQLITE_NULL:
      return;
    case SQLITE_INTEGER:
      running->total += sqlite3_value_int64(args[0]);
      break;
    case SQLITE_FLOAT:
      running->total += text::saturating_double_to_i64(sqlite3_value_double(args[0]));
      break;
    default:  // text that reads as no number, or a blob: 0, as SUM counts it
      break;
  }
  running->any = true;
}

void finish(sqlite3_context* context) {
  auto* running = static_cast<Running*>(sqlite3_aggregate_context(context, 0));
  if (!running || !running->any) {
    sqlite3_result_null(context);
    return;
  }
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  const Wide total = running->total;
  sqlite3_result_int64(context, total > kMax   ? kMax
                                : total < kMin ? kMin
                                               : static_cast<int64_t>(total));
}

}  // namespace

void register_held_sum(sqlite3* db) {
  int rc = sqlite3_create_function_v2(db, "held_sum", 1,
                                      SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                      nullptr, nullptr, step, finish, nullptr);
  if (rc != SQLITE_OK) throw sqlite_error(db, rc);
}

}  // namespace loomaris::db
