#include "dispatch/schema.hpp"

#include "db/migrations.hpp"

namespace loomaris::dispatch {

namespace {

const char* const kDispatchTables = R"SQL(
CREATE TABLE IF NOT EXISTS dispatch_outbox (
  id INTEGER PRIMARY KEY,
  rfq_recipient_id INTEGER REFERENCES rfq_recipients(id),
  vendor_id INTEGER REFERENCES vendors(id),
  kind TEXT NOT NULL,
  client_ref TEXT NOT NULL UNIQUE,
  payload_json TEXT NOT NULL,
  state TEXT NOT NULL DEFAULT 'queued',
  attempts INTEGER NOT NULL DEFAULT 0,
  last_error TEXT,
  service_job_id TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  confirmed_at TEXT
);
CREATE TABLE IF NOT EXISTS job_sync_state (
  rfq_recipient_id INTEGER PRIMARY KEY REFERENCES rfq_recipients(id),
  service_job_id TEXT NOT NULL,
  last_status TEXT,
  last_message_id INTEGER,
  last_synced_at TEXT,
  quote_synced_at TEXT
);
)SQL";

// The program sending a row now (its name), so that another program on the
// workspace leaves the row to it until it ends; NULL while no program does.
const db::ColumnList kOutboxColumns = {
    {"claimed_by", "TEXT"},
};

void every_start(db::Connection& db) {
  db::ensure_columns(db, "dispatch_outbox", kOutboxColumns);
}

}  // namespace

db::AreaSchema area_schema() {
  return {.every_start_tables = kDispatchTables, .every_start = every_start};
}

}  // namespace loomaris::dispatch
