// Every-start blocks of the selling side and research: stock and sales,
// marketing, the social calendar and the research lab. The seed rows of the
// marketing and social calendar blocks are in db/schema_seeds.cpp.
#include "db/schema_blocks.hpp"

namespace loomaris::db::schema {

// Some tables reference ones created further down; SQLite accepts this because it looks up parent
// tables when rows are written, not at CREATE. No trigger links stock_items.qty to
// stock_movements, so code must write both in one transaction to keep them in step. With qty 5,
// taking 6 fails the CHECK and leaves 5. A production order can have one stock_receipts row, so a
// second receipt is refused. An order holds a style and colourway on one line, with sizes below
// it. The return line key omits condition, so one return cannot list the same line and size under
// two conditions.
const char* const kStockAndSalesBlock = R"SQL(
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

// A campaign has at most one copy per channel, so rewriting a channel's text means updating its
// row, not inserting another. The schema does not compare text with char_limit, which may be null;
// a length check belongs to the code that saves the copy. Status and the approved and posted
// columns are independent here, so a status change has to fill the matching user and time itself.
// New campaigns start with '[]', which parses as an empty list, whereas facts_json can be null and
// needs a null check. Copies must be deleted before their campaign or channel when foreign keys
// are enforced.
const char* const kMarketingTablesBlock = R"SQL(
CREATE TABLE IF NOT EXISTS marketing_campaigns (
  id INTEGER PRIMARY KEY,
  season_id INTEGER NOT NULL REFERENCES seasons(id),
  style_id INTEGER NOT NULL REFERENCES styles(id),
  name TEXT NOT NULL,
  extra_info TEXT,
  checklist_json TEXT NOT NULL DEFAULT '[]',
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS marketing_channels (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  seeded INTEGER NOT NULL DEFAULT 0,
  char_limit INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS marketing_copies (
  id INTEGER PRIMARY KEY,
  campaign_id INTEGER NOT NULL REFERENCES marketing_campaigns(id),
  channel_id INTEGER NOT NULL REFERENCES marketing_channels(id),
  text TEXT NOT NULL DEFAULT '',
  image_asset_id INTEGER REFERENCES assets(id),
  facts_json TEXT,
  gen_job_id INTEGER REFERENCES jobs(id),
  status TEXT NOT NULL DEFAULT 'draft',
  approved_by_user_id INTEGER REFERENCES users(id),
  approved_at TEXT,
  posted_at TEXT,
  posted_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (campaign_id, channel_id)
);
CREATE TABLE IF NOT EXISTS message_templates (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

// The key on day_id and year lets a day return each year with its own post: day 7 may have one
// post for 2025 and one for 2026, but a second for 2026 is refused. A post can be inserted with
// just those two values, since text starts empty and status starts as 'idea'. The month, day and
// custom_date columns may all be null, so code placing a day on a calendar must handle a day
// without a date. A custom day still needs a unique key and an idea_seed. Here image_asset_id has
// no REFERENCES, unlike marketing_copies, so SQLite does not check that the asset exists.
const char* const kSocialCalendarTablesBlock = R"SQL(
CREATE TABLE IF NOT EXISTS social_days (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  month INTEGER,
  day INTEGER,
  date_note TEXT,
  idea_seed TEXT NOT NULL,
  custom INTEGER NOT NULL DEFAULT 0,
  custom_date TEXT,
  prompt TEXT
);
CREATE TABLE IF NOT EXISTS social_posts (
  id INTEGER PRIMARY KEY,
  day_id INTEGER NOT NULL REFERENCES social_days(id),
  year INTEGER NOT NULL,
  idea TEXT,
  text TEXT NOT NULL DEFAULT '',
  image_asset_id INTEGER,
  gen_job_id INTEGER REFERENCES jobs(id),
  status TEXT NOT NULL DEFAULT 'idea',
  scheduled_for TEXT,
  platform_label TEXT,
  approved_by_user_id INTEGER REFERENCES users(id),
  approved_at TEXT,
  posted_at TEXT,
  posted_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (day_id, year)
);
)SQL";

// Importing the same content_hash twice fails, even under another label or file name. A trend may
// have no pack, so joins from trends to packs should be outer joins if those rows matter. Slots
// run from 1 to 4 and are unique per item, so an item holds at most four prices, and a newer price
// for slot 2 overwrites the old one, keeping no history. A price of 0 passes the CHECK; -1 does
// not. A style has one decision per from_season_id, so changing it updates that row. There
// decided_at has no default and stays null until set, unlike updated_at, which is filled on
// insert.
const char* const kResearchBlock = R"SQL(
CREATE TABLE IF NOT EXISTS rnd_trend_packs (
  id INTEGER PRIMARY KEY,
  label TEXT NOT NULL,
  period_label TEXT,
  source_file TEXT,
  content_hash TEXT NOT NULL,
  trend_count INTEGER NOT NULL DEFAULT 0,
  imported_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (content_hash)
);
CREATE TABLE IF NOT EXISTS rnd_trends (
  id INTEGER PRIMARY KEY,
  pack_id INTEGER REFERENCES rnd_trend_packs(id),
  source TEXT NOT NULL,
  title TEXT NOT NULL,
  signal TEXT,
  note TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_comp_items (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  style_id INTEGER REFERENCES styles(id),
  ours_override_minor INTEGER,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_comp_prices (
  id INTEGER PRIMARY KEY,
  item_id INTEGER NOT NULL REFERENCES rnd_comp_items(id),
  slot INTEGER NOT NULL CHECK (slot BETWEEN 1 AND 4),
  price_minor INTEGER NOT NULL CHECK (price_minor >= 0),
  observed_on TEXT NOT NULL,
  updated_by_user_id INTEGER REFERENCES users(id),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (item_id, slot)
);
CREATE TABLE IF NOT EXISTS rnd_decisions (
  id INTEGER PRIMARY KEY,
  style_id INTEGER NOT NULL REFERENCES styles(id),
  from_season_id INTEGER NOT NULL REFERENCES seasons(id),
  decision TEXT NOT NULL,
  target_season_id INTEGER REFERENCES seasons(id),
  carried_style_id INTEGER REFERENCES styles(id),
  note TEXT,
  decided_by_user_id INTEGER REFERENCES users(id),
  decided_at TEXT,
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (style_id, from_season_id)
);
CREATE TABLE IF NOT EXISTS rnd_experiments (
  id INTEGER PRIMARY KEY,
  title TEXT NOT NULL,
  hypothesis TEXT,
  season_id INTEGER REFERENCES seasons(id),
  style_id INTEGER REFERENCES styles(id),
  status TEXT NOT NULL DEFAULT 'planned',
  outcome TEXT,
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS rnd_match_requests (
  id INTEGER PRIMARY KEY,
  swatch_asset_id INTEGER NOT NULL REFERENCES assets(id),
  job_id INTEGER REFERENCES jobs(id),
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

}  // namespace loomaris::db::schema
