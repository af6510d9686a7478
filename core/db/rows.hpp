// Small readers that step a running query one row at a time; the caller loops
// until they answer none. A failing step or column read throws the database error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "db/sqlite.hpp"

namespace loomaris::db {

// The next row's column 1 as text (the name column of PRAGMA table_info rows).
std::optional<std::string> next_column_name_row(Statement& rows);

// The next row's columns 0 and 1 as two signed 64-bit integers.
std::optional<std::pair<int64_t, int64_t>> next_int_pair_row(Statement& rows);

}  // namespace loomaris::db
