/*
 * Answers the two stock reads as JSON objects, each holding one array. The list steps through a
 * joined query and writes each row as it is read, using a field table that extends the plain
 * item's. The movements read checks that the item exists, then writes what the ledger function
 * returns.
 */
#include "stock/stock_list.hpp"

#include "base/request_readers.hpp"
#include "seasons/seasons.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"

namespace loomaris::stock {

namespace {

// An item as the stock list shows it: with the names the warehouse reads it by.
struct StockListRow : StockItem {
  std::string style_code;
  std::string style_name;
  std::string season_name;
};

void write_depleted(json::StreamWriter& out, const StockListRow& row) {
  out.value(is_depleted(row.qty, row.opening_qty));
}

struct StockListTable {
  using Record = StockListRow;
  // The stored fields are matched to kStockListSql by position, so a new one needs its column at
  // the same place there. The depleted entry is worked out from the row's qty and opening_qty and
  // has no column.
  static constexpr auto fields = std::tuple_cat(
      StockItemTable::fields, std::tuple{db::field("style_code", &StockListRow::style_code),
                                         db::field("style_name", &StockListRow::style_name),
                                         db::field("season_name", &StockListRow::season_name),
                                         db::computed<StockListRow>("depleted", write_depleted)});
};

// The columns in the order StockListTable reads them: the item's ten, then the names.
const std::string kStockListSql =
    "SELECT si.id, si.season_id, si.style_id, si.colourway, si.size_label, si.bin, si.qty, "
    "si.opening_qty, si.created_at, si.updated_at, st.code, st.name, se.name "
    "FROM stock_items si JOIN styles st ON st.id = si.style_id "
    "JOIN seasons se ON se.id = si.season_id "
    "WHERE (?1 IS NULL OR si.season_id = ?1) ORDER BY st.code, si.colourway, si.size_label";

}  // namespace

// Both joins are inner, so an item shows only when its style and its season exist.
ApiReply handle_get_stock(CoreState& core, std::string_view raw_query) {
  std::optional<int64_t> season = seasons::parse_season_id_query(raw_query);
  db::Statement st = core.db.cached(kStockListSql);
  st.bind(1, season);
  json::StreamWriter out;
  out.begin_object();
  out.key("stock").begin_array();
  while (st.step()) db::write_json<StockListTable>(out, db::read_row<StockListTable>(st));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_stock_movements(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  // Without this check an unknown id could not be told from an item that has no movements.
  if (!get_stock_item(core.db, id)) throw CoreError::not_found("stock item", id);
  json::StreamWriter out;
  out.begin_object();
  out.key("movements").begin_array();
  for (const StockMovement& m : list_stock_movements(core.db, id)) write_stock_movement(out, m);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::stock
