#include "db/write_turn.hpp"

#include <sqlite3.h>

#include "base/core_error.hpp"
#include "db/foreign_schema.hpp"
#include "db/sqlite.hpp"

namespace loomaris::db {

namespace {

// Closes the probe connection whatever the way out.
struct ProbeConnection {
  sqlite3* db = nullptr;
  ~ProbeConnection() { sqlite3_close(db); }
};

}  // namespace

void wait_for_write_turn(const std::filesystem::path& database_file, int wait_millis) {
  ProbeConnection probe;
  // Never creates the file: the program's own connection made it at start.
  int rc = sqlite3_open_v2(database_file.c_str(), &probe.db,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    throw CoreError::sql(std::string("cannot look at the workspace's write lock: ") +
                         sqlite3_errstr(rc));
  }
  distrust_schema(probe.db);
  sqlite3_busy_timeout(probe.db, wait_millis);
  // Taking the write lock and letting it go at once: this waits while another
  // program writes, and holds nothing afterwards.
  rc = sqlite3_exec(probe.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) throw CoreError::busy();
  if (rc != SQLITE_OK) {
    throw CoreError::sql(std::string("cannot look at the workspace's write lock: ") +
                         sqlite3_errmsg(probe.db));
  }
  sqlite3_exec(probe.db, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace loomaris::db
