// The database's clock: every stored time is the database's own, so the
// timestamps of one workspace agree with its datetime('now') rows.
#pragma once

#include <string>

#include "db/sqlite.hpp"

namespace loomaris::db {

// The database's current UTC time as YYYY-MM-DDThh:mm:ssZ.
std::string db_now_iso8601(Connection& db);
// Today as the database sees it: date('now'), the UTC calendar date YYYY-MM-DD.
std::string db_today(Connection& db);

}  // namespace loomaris::db
