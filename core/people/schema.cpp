/*
 * Holds the SQL for the people tables as two scripts and hands both over in one AreaSchema. The
 * first creates its tables outright, while the second creates a table where it is absent and so
 * can run again on the same database. Tables in the second script refer to users, which the first
 * one creates. The CHECK on workspace_session keeps it to a single row with id 1, which the
 * session code relies on when it replaces or deletes that row.
 */
#include "people/schema.hpp"

namespace loomaris::people {

namespace {

// A plain CREATE TABLE fails if the table exists, so this text suits a new database only. The
// audit log's user_id may be null, for events that belong to no known user.
const char* const kFirstVersionTables = R"SQL(
CREATE TABLE users (
  id INTEGER PRIMARY KEY,
  username TEXT NOT NULL UNIQUE,
  role TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  must_change INTEGER NOT NULL DEFAULT 0,
  disabled INTEGER NOT NULL DEFAULT 0,
  is_ceo INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY,
  user_id INTEGER REFERENCES users(id),
  action TEXT NOT NULL,
  detail TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// The team roster and its pay bands, the signed-in session, the modules switched off.
const char* const kEveryStartTables = R"SQL(
CREATE TABLE IF NOT EXISTS team_members (
  id INTEGER PRIMARY KEY,
  display_name TEXT NOT NULL,
  designation TEXT NOT NULL,
  band TEXT NOT NULL,
  salary_minor INTEGER,
  currency TEXT,
  joined_date TEXT,
  designer_assignable INTEGER NOT NULL DEFAULT 0,
  designs_count INTEGER NOT NULL DEFAULT 0,
  user_id INTEGER REFERENCES users(id),
  status TEXT NOT NULL DEFAULT 'active',
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS team_role_bands (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE,
  salary_minor INTEGER NOT NULL,
  currency TEXT,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS workspace_session (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  user_id INTEGER NOT NULL REFERENCES users(id),
  token TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS module_settings (
  key TEXT PRIMARY KEY,
  switched_off INTEGER NOT NULL DEFAULT 0
);
)SQL";

}  // namespace

// IF NOT EXISTS leaves an existing table as it is, so a column added to that script does not reach
// databases that already have the table.
db::AreaSchema area_schema() {
  return {.first_version = kFirstVersionTables, .every_start_tables = kEveryStartTables};
}

}  // namespace loomaris::people
