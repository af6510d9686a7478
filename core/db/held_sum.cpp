#include "db/held_sum.hpp"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "db/sqlite.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::db {

namespace {

__extension__ using Wide = __int128;

// SQLite's aggregate context is only 8-byte aligned, so the 128-bit total is
// kept as bytes and copied in and out.
struct Running {
  unsigned char total[sizeof(Wide)];
  bool any;
};

Wide load_total(const Running& running) {
  Wide total;
  std::memcpy(&total, running.total, sizeof total);
  return total;
}

void add_to_total(Running& running, int64_t value) {
  const Wide total = load_total(running) + value;
  std::memcpy(running.total, &total, sizeof total);
}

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
      add_to_total(*running, sqlite3_value_int64(args[0]));
      break;
    case SQLITE_FLOAT:
      add_to_total(*running, text::saturating_double_to_i64(sqlite3_value_double(args[0])));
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
  const Wide total = load_total(*running);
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
