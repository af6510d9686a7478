// held_sum(x): the SQL aggregate that every stored count and amount is summed
// with. SQLite's SUM stops the whole query with "integer overflow" once the
// running total leaves 64 bits, so one row stored beyond the bounds (an older
// workspace) would fail every read that sums it. held_sum adds exactly in 128
// bits and holds the result at the 64-bit limit on its side, as the figures
// that saturate do; it skips NULLs and answers NULL without rows, like SUM. A
// REAL (an SQL product that left 64 bits) counts as its saturated integer.
#pragma once

struct sqlite3;

namespace loomaris::db {

// Registers held_sum on the connection; throws CoreError::sql when SQLite refuses.
void register_held_sum(sqlite3* db);

}  // namespace loomaris::db
