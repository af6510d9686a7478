/*
 * Zeroes a connection's busy timeout for one scope, then sets it to kBusyTimeoutMillis.
 */
#include "db/without_waiting.hpp"

#include <sqlite3.h>

namespace loomaris::db {

BusyWaitOff::BusyWaitOff(Connection& db) : db_(db) {
  sqlite3_busy_timeout(db_.raw(), 0);
}

BusyWaitOff::~BusyWaitOff() {
  sqlite3_busy_timeout(db_.raw(), kBusyTimeoutMillis);
}

}  // namespace loomaris::db
