/*
 * Holds the SQL that creates the stock items, the movement ledger and the production receipts, and
 * hands it over as tables for every start.
 */
#include "stock/schema.hpp"

namespace loomaris::stock {

namespace {

// IF NOT EXISTS lets the script run again, but a column or check changed here does not reach a
// table that already exists. The constraints back the C++ rules: qty >= 0 repeats the refusal in
// apply_stock_movement, one UNIQUE key allows a single item per season, style, colourway and size,
// the other a single receipt per production order. The partial index leaves out movements without
// a production order.
const char* const kStockTables = R"SQL(
CREATE TABLE IF NOT EXISTS stock_items (
  id INTEGER PRIMARY KEY,
  season_id INTEGER NOT NULL REFERENCES seasons(id),
  style_id INTEGER NOT NULL REFERENCES styles(id),
  colourway TEXT NOT NULL,
  size_label TEXT NOT NULL,
  bin TEXT,
  qty INTEGER NOT NULL DEFAULT 0 CHECK (qty >= 0),
  opening_qty INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (season_id, style_id, colourway, size_label)
);
CREATE TABLE IF NOT EXISTS stock_movements (
  id INTEGER PRIMARY KEY,
  stock_item_id INTEGER NOT NULL REFERENCES stock_items(id),
  kind TEXT NOT NULL,
  qty_delta INTEGER NOT NULL,
  production_order_id INTEGER REFERENCES production_orders(id),
  sales_order_id INTEGER REFERENCES sales_orders(id),
  sales_return_id INTEGER REFERENCES sales_returns(id),
  reason TEXT,
  actor_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS stock_movements_item ON stock_movements (stock_item_id);
CREATE INDEX IF NOT EXISTS stock_movements_production_order
  ON stock_movements (production_order_id) WHERE production_order_id IS NOT NULL;
CREATE TABLE IF NOT EXISTS stock_receipts (
  id INTEGER PRIMARY KEY,
  production_order_id INTEGER NOT NULL UNIQUE REFERENCES production_orders(id),
  received_total INTEGER NOT NULL,
  ordered_total INTEGER NOT NULL,
  actor_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

}  // namespace

db::AreaSchema area_schema() {
  return {.every_start_tables = kStockTables};
}

}  // namespace loomaris::stock
