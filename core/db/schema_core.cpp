// The base script (the first-version tables) and the people blocks of every start.
#include "db/schema_blocks.hpp"

namespace loomaris::db::schema {

// Tables that later versions widen (size_charts, tech_packs, tech_pack_revisions,
// vendors) are created here in their first-version shape; the migrations append
// the rest, so an old and a new workspace end with the same columns in the same order.
const char* const kBaseScript = R"SQL(
PRAGMA foreign_keys = ON;
CREATE TABLE schema_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
INSERT INTO schema_meta (key, value) VALUES ('schema_version', '1');
CREATE TABLE seasons (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'custom',
  showroom_date TEXT,
  target_market TEXT,
  unit_target INTEGER,
  status TEXT NOT NULL DEFAULT 'active',
  snapshot_json TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE categories (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  parent_id INTEGER REFERENCES categories(id),
  share_pct REAL NOT NULL DEFAULT 0,
  archived INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE styles (
  id INTEGER PRIMARY KEY,
  season_id INTEGER NOT NULL REFERENCES seasons(id),
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  category_id INTEGER REFERENCES categories(id),
  target_price REAL,
  moq_per_colour INTEGER,
  lead_days INTEGER,
  status TEXT NOT NULL DEFAULT 'draft',
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (season_id, code)
);
CREATE TABLE size_charts (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  category_id INTEGER REFERENCES categories(id),
  unit TEXT NOT NULL DEFAULT 'in',
  sizes_json TEXT NOT NULL,
  poms_json TEXT NOT NULL,
  ratios_json TEXT NOT NULL DEFAULT '{}'
);
CREATE TABLE tech_packs (
  id INTEGER PRIMARY KEY,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  chart_id INTEGER REFERENCES size_charts(id),
  source TEXT NOT NULL DEFAULT 'ai',
  status TEXT NOT NULL DEFAULT 'Draft',
  size_set_json TEXT NOT NULL DEFAULT '[]',
  pack_json TEXT NOT NULL DEFAULT '{}',
  locked INTEGER NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE tech_pack_revisions (
  id INTEGER PRIMARY KEY,
  tech_pack_id INTEGER NOT NULL REFERENCES tech_packs(id),
  version TEXT NOT NULL,
  note TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE vendors (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT,
  stage TEXT NOT NULL DEFAULT 'new',
  blacklisted INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE vendor_qc_events (
  id INTEGER PRIMARY KEY,
  vendor_id INTEGER NOT NULL REFERENCES vendors(id),
  style_id INTEGER REFERENCES styles(id),
  result TEXT NOT NULL,
  aql_level TEXT,
  note TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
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
CREATE TABLE jobs (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  core TEXT NOT NULL,
  payload_json TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL DEFAULT 'queued',
  result_json TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)SQL";

// A roster member need not have a login: user_id may be null, and no unique key stops two members
// pointing at one users row. The band column is plain text with no foreign key to team_role_bands,
// so renaming a band there leaves members on the old text. A band must carry a salary, while a
// member's may be null. Nothing in the schema updates designs_count, so code that changes it must
// write it. IF NOT EXISTS skips a table that is already there, so a column added to this text
// reaches new workspaces only; existing ones need a migration.
const char* const kStaffRosterBlock = R"SQL(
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
)SQL";

// The CHECK on id holds this table to at most one row. On an empty table an insert without an id
// gets 1 and passes; with that row present the next automatic id would be 2, which the CHECK
// refuses, so a new session has to replace or update row 1. The created_at default applies on
// insert, so an update in place keeps the old time unless it sets the column. While foreign keys
// are enforced, the users row named here cannot be deleted until the session row is gone or points
// elsewhere.
const char* const kWorkspaceSessionBlock = R"SQL(
CREATE TABLE IF NOT EXISTS workspace_session (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  user_id INTEGER NOT NULL REFERENCES users(id),
  token TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// The block inserts no rows, so a reader must cope with a key that has none. A row inserted with
// just its key gets switched_off 0, meaning not switched off. Keys compare by exact bytes, so
// 'Stock' and 'stock' would be two separate switches. Setting a key that already has a row needs
// an update or upsert, since a plain second insert breaks the primary key.
const char* const kModuleSwitchesBlock = R"SQL(
CREATE TABLE IF NOT EXISTS module_settings (
  key TEXT PRIMARY KEY,
  switched_off INTEGER NOT NULL DEFAULT 0
);
)SQL";

// A season's styles in id order, read from the index without a sort (the
// unique key on season and code would need one).
const char* const kSeasonIndexesBlock = R"SQL(
CREATE INDEX IF NOT EXISTS styles_season ON styles(season_id);
)SQL";

}  // namespace loomaris::db::schema
