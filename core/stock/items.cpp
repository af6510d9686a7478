#include "stock/items.hpp"

namespace loomaris::stock {

namespace {

// What a new item sets; the balance, the bin and the times take their defaults.
struct NewItemTable {
  using Record = StockKey;
  static constexpr std::string_view table = "stock_items";
  static constexpr auto fields = std::tuple{
      db::field("season_id", &StockKey::season_id),
      db::field("style_id", &StockKey::style_id),
      db::field("colourway", &StockKey::colourway),
      db::field("size_label", &StockKey::size_label),
  };
};

}  // namespace

std::optional<StockItem> get_stock_item(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<StockItemTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<StockItemTable>, id);
}

std::optional<StockItem> find_stock_item(db::Connection& db, const StockKey& key) {
  static const std::string sql =
      db::select_from<StockItemTable>() +
      " WHERE season_id = ?1 AND style_id = ?2 AND colourway = ?3 AND size_label = ?4";
  return db.query_row(sql, db::read_row<StockItemTable>, key.season_id, key.style_id, key.colourway,
                      key.size_label);
}

int64_t insert_stock_item(db::Connection& db, const StockKey& key) {
  if (auto existing = find_stock_item(db, key)) return existing->id;
  return db::insert_row<NewItemTable>(db, key);
}

bool is_depleted(int64_t qty, int64_t opening_qty) {
  // qty x 5 <= opening_qty, without the product: for counts of 0 and above the
  // two agree, and the product of a large count would not fit.
  return opening_qty > 0 && qty <= opening_qty / 5;
}

void write_stock_item(json::StreamWriter& out, const std::optional<StockItem>& item) {
  if (!item) {
    out.null();
    return;
  }
  db::write_json<StockItemTable>(out, *item);
}

}  // namespace loomaris::stock
