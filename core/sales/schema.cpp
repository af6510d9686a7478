/*
 * Holds the SQL of the five sales tables and hands it over through area_schema. Each table comes
 * after the sales tables it refers to, and the column names must match the field lists in
 * records.hpp, from which the loaders build their queries.
 */
#include "sales/schema.hpp"

namespace loomaris::sales {

namespace {

// IF NOT EXISTS leaves a table that is already there untouched, so a column edited here does not
// reach an existing database. The UNIQUE on return lines backs check_no_line_twice. It works for
// lines without a size because they store an empty label: SQLite treats NULLs as distinct, so NULL
// labels could repeat.
const char* const kSalesTables = R"SQL(
CREATE TABLE IF NOT EXISTS sales_orders (
  id INTEGER PRIMARY KEY,
  order_no TEXT NOT NULL UNIQUE,
  season_id INTEGER NOT NULL REFERENCES seasons(id),
  customer_name TEXT NOT NULL,
  customer_phone TEXT,
  channel TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'new',
  pay_state TEXT NOT NULL DEFAULT 'cod_due',
  courier TEXT,
  consignment_id TEXT,
  total_minor INTEGER NOT NULL DEFAULT 0,
  refunded_minor INTEGER NOT NULL DEFAULT 0,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS sales_order_lines (
  id INTEGER PRIMARY KEY,
  sales_order_id INTEGER NOT NULL REFERENCES sales_orders(id),
  style_id INTEGER NOT NULL REFERENCES styles(id),
  colourway TEXT NOT NULL,
  unit_price_minor INTEGER NOT NULL,
  qty INTEGER NOT NULL,
  line_total_minor INTEGER NOT NULL,
  size_unspecified INTEGER NOT NULL DEFAULT 0,
  UNIQUE (sales_order_id, style_id, colourway)
);
CREATE TABLE IF NOT EXISTS sales_order_sizes (
  id INTEGER PRIMARY KEY,
  line_id INTEGER NOT NULL REFERENCES sales_order_lines(id),
  size_label TEXT NOT NULL,
  qty INTEGER NOT NULL CHECK (qty > 0),
  UNIQUE (line_id, size_label)
);
CREATE TABLE IF NOT EXISTS sales_returns (
  id INTEGER PRIMARY KEY,
  sales_order_id INTEGER NOT NULL REFERENCES sales_orders(id),
  reason TEXT,
  refund_minor INTEGER NOT NULL DEFAULT 0,
  actor_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS sales_return_lines (
  id INTEGER PRIMARY KEY,
  return_id INTEGER NOT NULL REFERENCES sales_returns(id),
  line_id INTEGER NOT NULL REFERENCES sales_order_lines(id),
  size_label TEXT NOT NULL,
  qty INTEGER NOT NULL CHECK (qty > 0),
  condition TEXT NOT NULL,
  UNIQUE (return_id, line_id, size_label)
);
)SQL";

}  // namespace

db::AreaSchema area_schema() {
  return {.every_start_tables = kSalesTables};
}

}  // namespace loomaris::sales
