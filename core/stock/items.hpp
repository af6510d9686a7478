// Stock items: one balance per season, style, colourway and size. An item
// comes into being only through insert_stock_item, on the first receipt,
// goods-received note, sale or restock that needs it, starts at 0 and is never
// deleted; its qty and opening_qty are written only by the movement path
// (stock/movements.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::stock {

struct StockItem {
  int64_t id = 0;
  int64_t season_id = 0;
  int64_t style_id = 0;
  std::string colourway;  // the colourway's name, the text sales lines carry
  std::string size_label;
  std::optional<std::string> bin;
  int64_t qty = 0;
  // The quantity of the item's first incoming movement: the baseline of the depleted alert.
  int64_t opening_qty = 0;
  std::string created_at;
  std::string updated_at;
};

// The stock_items table: its ten columns in the order every read selects them.
struct StockItemTable {
  using Record = StockItem;
  static constexpr std::string_view table = "stock_items";
  static constexpr auto fields = std::tuple{
      db::field("id", &StockItem::id),
      db::field("season_id", &StockItem::season_id),
      db::field("style_id", &StockItem::style_id),
      db::field("colourway", &StockItem::colourway),
      db::field("size_label", &StockItem::size_label),
      db::field("bin", &StockItem::bin),
      db::field("qty", &StockItem::qty),
      db::field("opening_qty", &StockItem::opening_qty),
      db::field("created_at", &StockItem::created_at),
      db::field("updated_at", &StockItem::updated_at),
  };
};

// What identifies an item. The texts are compared exactly: case and spaces count.
struct StockKey {
  int64_t season_id = 0;
  int64_t style_id = 0;
  std::string colourway;
  std::string size_label;
};

std::optional<StockItem> get_stock_item(db::Connection& db, int64_t id);
std::optional<StockItem> find_stock_item(db::Connection& db, const StockKey& key);
// The item's id, inserting it with balance 0 when no item has the key. The
// caller holds the transaction.
int64_t insert_stock_item(db::Connection& db, const StockKey& key);

// At most a fifth of the opening quantity left; an item that never had an
// opening quantity is never depleted.
bool is_depleted(int64_t qty, int64_t opening_qty);

// The item's JSON object (ten members, bin null when absent); null for no item.
void write_stock_item(json::StreamWriter& out, const std::optional<StockItem>& item);

}  // namespace loomaris::stock
