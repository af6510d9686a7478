#include "frame/schema.hpp"

namespace loomaris::frame {

namespace {

// The settings every area keeps by key.
const char* const kFirstVersionTables = R"SQL(
CREATE TABLE app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)SQL";

// The files the workspace holds (a pack's pictures, exported PDFs, invoices,
// swatches, generated pictures), each naming its owner by type and id; every
// area that stores a file reaches them. Made in the move to version 2.
const char* const kVersion2Tables = R"SQL(
CREATE TABLE IF NOT EXISTS assets (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL,
  owner_type TEXT,
  owner_id INTEGER,
  job_id INTEGER REFERENCES jobs(id),
  path TEXT NOT NULL,
  original_name TEXT,
  mime TEXT,
  bytes INTEGER,
  sha256 TEXT,
  width_px INTEGER,
  height_px INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

}  // namespace

db::AreaSchema area_schema() {
  return {.first_version = kFirstVersionTables, .version2_tables = kVersion2Tables};
}

}  // namespace loomaris::frame
