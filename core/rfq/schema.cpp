/*
 * Declares the quotation tables and hands them to the migration runner as one AreaSchema. The
 * table script and the column step both belong to every start, so each has to be repeatable: the
 * script relies on IF NOT EXISTS, and every_start goes through ensure_columns. The column step
 * needs rfq_quotes to be there already, which the script sees to.
 */
#include "rfq/schema.hpp"

#include "db/migrations.hpp"

namespace loomaris::rfq {

namespace {

// IF NOT EXISTS leaves a table that is already there untouched, so a column added to this text
// reaches new databases only; existing ones need an entry such as those in kQuoteColumns. UNIQUE
// (rfq_packet_id, vendor_id) lets a vendor be a recipient of the same packet once. The updated_at
// defaults apply on insert alone, so an UPDATE has to set that column itself.
const char* const kQuotationTables = R"SQL(
CREATE TABLE IF NOT EXISTS rfq_packets (
  id INTEGER PRIMARY KEY,
  packet_no TEXT NOT NULL UNIQUE,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  tech_pack_id INTEGER NOT NULL REFERENCES tech_packs(id),
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  cost_sheet_id INTEGER REFERENCES cost_sheets(id),
  packet_type TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'draft',
  quantity_total INTEGER,
  currency TEXT,
  terms TEXT,
  notes TEXT,
  response_due_date TEXT,
  snapshot_hash TEXT NOT NULL,
  pdf_asset_id INTEGER REFERENCES assets(id),
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rfq_quantities (
  id INTEGER PRIMARY KEY,
  rfq_packet_id INTEGER NOT NULL REFERENCES rfq_packets(id),
  colourway_id INTEGER REFERENCES tech_pack_colourways(id),
  size_label TEXT NOT NULL,
  ratio INTEGER,
  quantity INTEGER NOT NULL DEFAULT 0,
  UNIQUE (rfq_packet_id, colourway_id, size_label)
);
CREATE TABLE IF NOT EXISTS rfq_recipients (
  id INTEGER PRIMARY KEY,
  rfq_packet_id INTEGER NOT NULL REFERENCES rfq_packets(id),
  vendor_id INTEGER NOT NULL REFERENCES vendors(id),
  vendor_kind_snapshot TEXT,
  vendor_name_snapshot TEXT NOT NULL,
  fee_minor INTEGER,
  currency TEXT,
  status TEXT NOT NULL DEFAULT 'draft',
  sent_at TEXT,
  responded_at TEXT,
  external_job_id TEXT,
  external_ref TEXT,
  error TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (rfq_packet_id, vendor_id)
);
CREATE TABLE IF NOT EXISTS rfq_quotes (
  id INTEGER PRIMARY KEY,
  rfq_recipient_id INTEGER NOT NULL REFERENCES rfq_recipients(id),
  unit_cost_minor INTEGER,
  total_cost_minor INTEGER,
  lead_days INTEGER,
  valid_until TEXT,
  note TEXT,
  received_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rfq_dispatch_events (
  id INTEGER PRIMARY KEY,
  rfq_packet_id INTEGER NOT NULL REFERENCES rfq_packets(id),
  rfq_recipient_id INTEGER REFERENCES rfq_recipients(id),
  event_type TEXT NOT NULL,
  status TEXT,
  detail TEXT,
  actor_id INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
-- The packets of one pack, as the Lab's rows read them.
CREATE INDEX IF NOT EXISTS rfq_packets_pack ON rfq_packets(tech_pack_id);
)SQL";

// A quote's currency and minimum order quantity, as the vendor stated them;
// every start adds them where missing, after the table exists.
const db::ColumnList kQuoteColumns = {
    {"currency", "TEXT"},
    {"moq", "INTEGER"},
};

void every_start(db::Connection& db) {
  db::ensure_columns(db, "rfq_quotes", kQuoteColumns);
}

}  // namespace

// The script is a string literal and every_start a plain function, so both outlive the returned
// schema.
db::AreaSchema area_schema() {
  return {.every_start_tables = kQuotationTables, .every_start = every_start};
}

}  // namespace loomaris::rfq
