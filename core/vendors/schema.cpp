#include "vendors/schema.hpp"

#include "db/migrations.hpp"

namespace loomaris::vendors {

namespace {

// Created here in their first-version shape; the move to version 2 and the
// every-start steps append the rest, so an old and a new workspace end with
// the same columns in the same order.
const char* const kFirstVersionTables = R"SQL(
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
)SQL";

// Columns that every start adds where missing.
const db::ColumnList kVendorColumns = {
    {"source", "TEXT NOT NULL DEFAULT 'local'"},
    {"service_id", "INTEGER"},
    {"city", "TEXT"},
    {"country", "TEXT"},
    {"capabilities", "TEXT"},
    {"capacity", "TEXT"},
    {"sample_cost", "INTEGER"},
    {"rate", "TEXT"},
    {"pay_basis", "TEXT"},
    {"synced_at", "TEXT"},
};

void every_start(db::Connection& db) {
  db::ensure_columns(db, "vendors", kVendorColumns);
}

}  // namespace

db::AreaSchema area_schema() {
  return {.first_version = kFirstVersionTables, .every_start = every_start};
}

}  // namespace loomaris::vendors
