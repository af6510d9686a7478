/*
 * Each reading runs a cached one-row SELECT in SQLite and returns its text; a step without a row
 * throws instead.
 */
#include "db/db_clock.hpp"

namespace loomaris::db {

std::string db_now_iso8601(Connection& db) {
  auto st = db.cached("SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 'now')");
  if (!st.step()) Connection::throw_no_row();
  return st.get_text(0);
}

std::string db_today(Connection& db) {
  auto st = db.cached("SELECT date('now')");
  if (!st.step()) Connection::throw_no_row();
  return st.get_text(0);
}

}  // namespace loomaris::db
