/*
 * Each reader advances the statement once and returns the wanted columns by value, so results
 * outlive the next step.
 */
#include "db/rows.hpp"

namespace loomaris::db {

std::optional<std::string> next_column_name_row(Statement& rows) {
  if (!rows.step()) return std::nullopt;
  return rows.get_text(1);
}

std::optional<std::pair<int64_t, int64_t>> next_int_pair_row(Statement& rows) {
  if (!rows.step()) return std::nullopt;
  return std::make_pair(rows.get_int64(0), rows.get_int64(1));
}

}  // namespace loomaris::db
