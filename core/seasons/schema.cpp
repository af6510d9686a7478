#include "seasons/schema.hpp"

#include "db/migrations.hpp"
#include "seasons/studio_board.hpp"

namespace loomaris::seasons {

namespace {

// Created here in their first-version shape; the move to version 2 and the
// every-start steps append the rest, so an old and a new workspace end with
// the same columns in the same order.
const char* const kFirstVersionTables = R"SQL(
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
)SQL";

// Columns that the move to version '2' adds to the first-version charts.
const db::ColumnList kSizeChartV2Columns = {
    {"guide_id", "TEXT"},
    {"guide_name", "TEXT"},
    {"country", "TEXT"},
    {"version", "INTEGER NOT NULL DEFAULT 1"},
    {"updated_at", "TEXT NOT NULL DEFAULT ''"},
    {"archived", "INTEGER NOT NULL DEFAULT 0"},
};

// Columns that every start adds where missing.
const db::ColumnList kSeasonColumns = {
    {"target_market", "TEXT"},
    {"unit_target", "INTEGER"},
};

// A season's styles in id order, read from the index without a sort (the
// unique key on season and code would need one).
const char* const kSeasonIndexesBlock = R"SQL(
CREATE INDEX IF NOT EXISTS styles_season ON styles(season_id);
)SQL";

void version2_step(db::Connection& db) {
  db::ensure_columns(db, "size_charts", kSizeChartV2Columns);
  db.exec("UPDATE size_charts SET updated_at = datetime('now') WHERE updated_at = ''");
}

void every_start(db::Connection& db) {
  db::ensure_columns(db, "seasons", kSeasonColumns);
}

}  // namespace

db::AreaSchema area_schema() {
  return {.first_version = kFirstVersionTables,
          .version2_step = version2_step,
          .every_start_tables = kSeasonIndexesBlock,
          .every_start = every_start,
          .made_when_used = ensure_studio_board_table};
}

}  // namespace loomaris::seasons
