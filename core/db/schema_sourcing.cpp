// Every-start blocks of the sourcing side: costing, quotations, dispatch to the
// maker's service and production orders.
#include "db/schema_blocks.hpp"

namespace loomaris::db::schema {

// IF NOT EXISTS leaves an existing table as it is, so a column added to this text does not reach a
// workspace that already has the table. The references name no ON DELETE action: with foreign keys
// on, a sheet that still has lines cannot be deleted. The cost totals start at 0, but
// suggested_price_minor and margin_bps start NULL and need the optional reads. An INTEGER column
// still stores 12.5 as a REAL, which get_int64 refuses, so amounts have to be whole numbers before
// they are written.
const char* const kCostingBlock = R"SQL(
CREATE TABLE IF NOT EXISTS cost_sheets (
  id INTEGER PRIMARY KEY,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  tech_pack_id INTEGER REFERENCES tech_packs(id),
  version_id INTEGER REFERENCES tech_pack_versions(id),
  sheet_no INTEGER NOT NULL DEFAULT 1,
  status TEXT NOT NULL DEFAULT 'draft',
  currency TEXT NOT NULL,
  quantity_basis INTEGER,
  moq_per_colour_snapshot INTEGER,
  target_price_minor INTEGER,
  direct_cost_minor INTEGER NOT NULL DEFAULT 0,
  overhead_per_pc_minor INTEGER NOT NULL DEFAULT 0,
  total_cost_per_pc_minor INTEGER NOT NULL DEFAULT 0,
  suggested_price_minor INTEGER,
  margin_bps INTEGER,
  overhead_base_per_pc_minor INTEGER,
  overhead_base_volume INTEGER,
  user_volume INTEGER,
  price_factor_bps INTEGER,
  sell_through_bps INTEGER,
  source_bom_hash TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  approved_by_user_id INTEGER REFERENCES users(id),
  approved_at TEXT
);
CREATE TABLE IF NOT EXISTS cost_lines (
  id INTEGER PRIMARY KEY,
  cost_sheet_id INTEGER NOT NULL REFERENCES cost_sheets(id),
  line_type TEXT NOT NULL,
  description TEXT NOT NULL,
  bom_line_id INTEGER REFERENCES tech_pack_bom_lines(id),
  bom_line_code TEXT,
  consumption REAL,
  unit TEXT,
  wastage_pct REAL NOT NULL DEFAULT 0,
  unit_cost_minor INTEGER,
  amount_minor INTEGER NOT NULL DEFAULT 0,
  supplier_name TEXT,
  vendor_id INTEGER REFERENCES vendors(id),
  sort_order INTEGER NOT NULL DEFAULT 0
);
)SQL";

// Quotes hang from a recipient, not from the packet, so the packet of a quote is found through
// rfq_recipients, and one recipient may have several quotes. A vendor can be a recipient of a
// packet once: adding vendor 9 to packet 4 again is a constraint failure. Among rows with a
// colourway, packet, colourway and size are unique together. vendor_name_snapshot is text of its
// own, so renaming the vendor does not change it. updated_at is filled at insert and no trigger
// moves it, so an UPDATE has to set it.
const char* const kQuotationBlock = R"SQL(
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
)SQL";

// client_ref is UNIQUE, so queueing the same reference twice fails as a constraint instead of
// making a second entry. A new entry starts as 'queued' with 0 attempts, and its recipient and
// vendor may both be NULL. job_sync_state has the recipient's id as its primary key, which allows
// one row per recipient: a second job for recipient 7 has to update or replace that row.
// service_job_id is required there, so the row can be made only once the job's id is known.
const char* const kDispatchBlock = R"SQL(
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

// The partial index allows one order per recipient and kind: recipient 7 may have two orders of
// different kinds, but a second of the same kind is refused. Orders without a recipient stay out
// of the index and are not limited by it. CREATE INDEX needs its table, so it must come after it
// in this text, whereas a REFERENCES target may be created later, as long as it exists before rows
// are written. milestone_key is unique within an order; QC checks have no such rule, so repeated
// checks of one checkpoint each keep a row.
const char* const kProductionBlock = R"SQL(
CREATE TABLE IF NOT EXISTS production_orders (
  id INTEGER PRIMARY KEY,
  order_no TEXT NOT NULL UNIQUE,
  rfq_packet_id INTEGER REFERENCES rfq_packets(id),
  rfq_recipient_id INTEGER REFERENCES rfq_recipients(id),
  style_id INTEGER NOT NULL REFERENCES styles(id),
  tech_pack_id INTEGER NOT NULL REFERENCES tech_packs(id),
  version_id INTEGER NOT NULL REFERENCES tech_pack_versions(id),
  cost_sheet_id INTEGER REFERENCES cost_sheets(id),
  vendor_id INTEGER NOT NULL REFERENCES vendors(id),
  order_kind TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'placed',
  quantity_total INTEGER NOT NULL,
  unit_cost_minor INTEGER,
  unit_cost_source TEXT,
  currency TEXT,
  agreed_total_minor INTEGER,
  due_date TEXT,
  showroom_date TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE UNIQUE INDEX IF NOT EXISTS production_orders_recipient_kind
  ON production_orders (rfq_recipient_id, order_kind) WHERE rfq_recipient_id IS NOT NULL;
CREATE TABLE IF NOT EXISTS production_quantities (
  id INTEGER PRIMARY KEY,
  production_order_id INTEGER NOT NULL REFERENCES production_orders(id),
  colourway_id INTEGER REFERENCES tech_pack_colourways(id),
  size_label TEXT NOT NULL,
  ratio INTEGER,
  quantity INTEGER NOT NULL DEFAULT 0,
  produced_qty INTEGER NOT NULL DEFAULT 0,
  UNIQUE (production_order_id, colourway_id, size_label)
);
CREATE TABLE IF NOT EXISTS production_milestones (
  id INTEGER PRIMARY KEY,
  production_order_id INTEGER NOT NULL REFERENCES production_orders(id),
  milestone_key TEXT NOT NULL,
  label TEXT NOT NULL,
  planned_date TEXT,
  actual_date TEXT,
  state TEXT NOT NULL DEFAULT 'pending',
  sort_order INTEGER NOT NULL DEFAULT 0,
  UNIQUE (production_order_id, milestone_key)
);
CREATE TABLE IF NOT EXISTS production_qc_checks (
  id INTEGER PRIMARY KEY,
  production_order_id INTEGER NOT NULL REFERENCES production_orders(id),
  checkpoint_key TEXT,
  stage TEXT NOT NULL,
  result TEXT NOT NULL,
  aql_level TEXT,
  note TEXT,
  checked_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS production_qc_checks_order ON production_qc_checks (production_order_id);
)SQL";

}  // namespace loomaris::db::schema
