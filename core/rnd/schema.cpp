/*
 * Holds the SQL that creates the lab's tables and hands it over as the area's schema. Each
 * statement creates its table only if it does not exist, so running the text again leaves existing
 * tables and rows alone. For the same reason, a column or constraint changed here does not reach a
 * database that already has the table.
 */
#include "rnd/schema.hpp"

namespace loomaris::rnd {

namespace {

// The unique keys allow one pack per content hash, one price per item and slot, and one decision
// per style and season. Slots run from 1 to 4, so 0 and 5 are refused, while a price of 0 is
// allowed. Decision and status words have no check here, so the code that writes them must refuse
// unknown ones. Times default to UTC text.
const char* const kResearchTables = R"SQL(
CREATE TABLE IF NOT EXISTS rnd_trend_packs (
  id INTEGER PRIMARY KEY,
  label TEXT NOT NULL,
  period_label TEXT,
  source_file TEXT,
  content_hash TEXT NOT NULL,
  trend_count INTEGER NOT NULL DEFAULT 0,
  imported_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (content_hash)
);
CREATE TABLE IF NOT EXISTS rnd_trends (
  id INTEGER PRIMARY KEY,
  pack_id INTEGER REFERENCES rnd_trend_packs(id),
  source TEXT NOT NULL,
  title TEXT NOT NULL,
  signal TEXT,
  note TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_comp_items (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  style_id INTEGER REFERENCES styles(id),
  ours_override_minor INTEGER,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_comp_prices (
  id INTEGER PRIMARY KEY,
  item_id INTEGER NOT NULL REFERENCES rnd_comp_items(id),
  slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4),
  price_minor INTEGER NOT NULL CHECK (price_minor >= 0),
  observed_on TEXT NOT NULL,
  updated_by_user_id INTEGER REFERENCES users(id),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (item_id, slot)
);
CREATE TABLE IF NOT EXISTS rnd_decisions (
  id INTEGER PRIMARY KEY,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  from_season_id INTEGER NOT NULL REFERENCES seasons(id),
  decision TEXT NOT NULL,
  target_season_id INTEGER REFERENCES seasons(id),
  carried_style_id INTEGER REFERENCES styles(id),
  note TEXT,
  decided_by_user_id INTEGER REFERENCES users(id),
  decided_at TEXT,
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (style_id, from_season_id)
);
CREATE TABLE IF NOT EXISTS rnd_experiments (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  hypothesis TEXT,
  season_id INTEGER REFERENCES seasons(id),
  style_id INTEGER REFERENCES styles(id),
  status TEXT NOT NULL DEFAULT 'planned',
  outcome TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_match_requests (
  id INTEGER PRIMARY KEY,
  swatch_asset_id INTEGER NOT NULL REFERENCES assets(id),
  job_id INTEGER REFERENCES jobs(id),
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

}  // namespace

// The pointer refers to a string literal, so it outlives the call.
db::AreaSchema area_schema() {
  return {.every_start_tables = kResearchTables};
}

}  // namespace loomaris::rnd
