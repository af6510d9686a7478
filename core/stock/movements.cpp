#include "stock/movements.hpp"

#include "base/core_error.hpp"
#include "stock/items.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::stock {

namespace {

void bind_kind(db::Statement& st, int parameter, const StockMovementKind& kind) {
  st.bind(parameter, kind_text(kind));
}

// What a movement row sets; id and created_at take their defaults.
struct NewMovementTable {
  using Record = StockMove;
  static constexpr std::string_view table = "stock_movements";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("stock_item_id", &StockMove::stock_item_id),
                                db::field("kind", &StockMove::kind).bound_by(bind_kind),
                                db::field("qty_delta", &StockMove::qty_delta)},
                     movement_link_fields<StockMove>());
};

CoreError negative_stock(const StockItem& item, int64_t qty_delta) {
  // The pieces the move would take: -qty_delta, which for the smallest
  // integer only fits unsigned.
  return CoreError::validation("stock cannot go negative: colourway " + item.colourway + ", size " +
                               item.size_label + " holds " + text::int_to_text(item.qty) +
                               " and this move takes " +
                               text::uint_to_text(text::unsigned_abs(qty_delta)));
}

CoreError stock_overflow(const StockItem& item) {
  return CoreError::validation("stock of colourway " + item.colourway + ", size " +
                               item.size_label + " would pass the largest count a balance holds");
}

bool brings_opening_stock(StockMovementKind kind) {
  return kind == StockMovementKind::Grn || kind == StockMovementKind::Receipt;
}

}  // namespace

std::string_view kind_text(StockMovementKind kind) {
  switch (kind) {
    case StockMovementKind::Receipt:
      return "receipt";
    case StockMovementKind::Grn:
      return "grn";
    case StockMovementKind::Adjustment:
      return "adjustment";
    case StockMovementKind::Sale:
      return "sale";
    case StockMovementKind::SaleReversal:
      return "sale_reversal";
    case StockMovementKind::ReturnRestock:
      return "return_restock";
  }
  return "adjustment";
}

int64_t apply_stock_movement(db::Connection& db, const StockMove& move) {
  auto item = get_stock_item(db, move.stock_item_id);
  if (!item) throw CoreError::not_found("stock item", move.stock_item_id);
  // qty is never negative, so only a positive delta can overflow.
  auto balance = text::checked_add(item->qty, move.qty_delta);
  if (!balance) throw stock_overflow(*item);
  if (*balance < 0) throw negative_stock(*item, move.qty_delta);

  // Whether the item has a ledger yet is asked only of a move that could set
  // the opening quantity: the ledger has no index by item, and a sale or a
  // reversal never needs the answer.
  int64_t opening = item->opening_qty;
  if (brings_opening_stock(move.kind) && opening == 0 && move.qty_delta > 0 &&
      db.query_int64("SELECT count(*) FROM stock_movements WHERE stock_item_id = ?1",
                     move.stock_item_id) == 0) {
    opening = move.qty_delta;
  }
  int64_t movement_id = db::insert_row<NewMovementTable>(db, move);
  db.execute(
      "UPDATE stock_items SET qty = ?1, opening_qty = ?2, updated_at = datetime('now') "
      "WHERE id = ?3",
      *balance, opening, move.stock_item_id);
  return movement_id;
}

std::vector<StockMovement> list_stock_movements(db::Connection& db, int64_t stock_item_id) {
  static const std::string sql =
      db::select_from<StockMovementTable>() + " WHERE stock_item_id = ?1 ORDER BY id";
  return db.query_rows(sql, db::read_row<StockMovementTable>, stock_item_id);
}

void write_stock_movement(json::StreamWriter& out, const StockMovement& movement) {
  db::write_json<StockMovementTable>(out, movement);
}

}  // namespace loomaris::stock
