/*
 * Holds the SQL that creates the production tables and indexes and hands it out as an area schema.
 * The quantity, milestone and check tables point back to their order by production_order_id. The
 * column names have to agree with the field lists in records.hpp, from which the queries are
 * built.
 */
#include "production/schema.hpp"

namespace loomaris::production {

namespace {

// IF NOT EXISTS lets the script run again, but it also leaves an existing table as it is: a column
// added here reaches only a database without that table. The partial unique index lets recipient 4
// have two orders of different kinds but not two of the same; orders without a recipient are not
// limited by it. Checks have no unique rule, so a stage can be recorded repeatedly.
const char* const kProductionTables = R"SQL(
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

}  // namespace

// The text is a literal, so the pointer handed out outlives the call.
db::AreaSchema area_schema() {
  return {.every_start_tables = kProductionTables};
}

}  // namespace loomaris::production
