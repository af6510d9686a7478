/*
 * Holds the SQL that creates the costing tables and hands it to the migration runner as tables for
 * every start. IF NOT EXISTS makes running it again harmless, but it also leaves an existing table
 * as it is, so a column added here does not reach a database that already has the table.
 */
#include "costing/schema.hpp"

namespace loomaris::costing {

namespace {

// Columns without NOT NULL match the optional fields of the records. Nothing here makes sheet_no
// unique within a style, so readers settle equal numbers by id. The updated_at default applies to
// inserts only; an update has to set the column itself.
const char* const kCostingTables = R"SQL(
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

}  // namespace

db::AreaSchema area_schema() {
  return {.every_start_tables = kCostingTables};
}

}  // namespace loomaris::costing
