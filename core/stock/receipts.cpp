/*
 * Books a completed production order into stock once: it refuses an order that already has a
 * receipt, turns each line with a positive received quantity into an item and a receipt movement,
 * and last writes one receipt row with the totals. Balances change only through
 * apply_stock_movement. No transaction is opened here, so a throw halfway leaves the earlier lines
 * written until the caller rolls back. The two readers find the receipt and its movements by the
 * order's id.
 */
#include "stock/receipts.hpp"

#include "base/core_error.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::stock {

namespace {

// What a receipt row sets; id and created_at take their defaults.
struct NewReceipt {
  int64_t production_order_id = 0;
  int64_t received_total = 0;
  int64_t ordered_total = 0;
  std::optional<int64_t> actor_user_id;
};

struct NewReceiptTable {
  using Record = NewReceipt;
  static constexpr std::string_view table = "stock_receipts";
  static constexpr auto fields = std::tuple{
      db::field("production_order_id", &NewReceipt::production_order_id),
      db::field("received_total", &NewReceipt::received_total),
      db::field("ordered_total", &NewReceipt::ordered_total),
      db::field("actor_user_id", &NewReceipt::actor_user_id),
  };
};

int64_t add_to_total(int64_t total, int64_t qty) {
  auto sum = text::checked_add(total, qty);
  if (!sum)
    throw CoreError::validation("the receipt's quantities pass the largest count a total holds");
  return *sum;
}

}  // namespace

StockReceipt record_production_receipt(db::Connection& db, int64_t production_order_id,
                                       int64_t season_id, int64_t style_id,
                                       const std::vector<ReceiptLine>& lines,
                                       std::optional<int64_t> actor_user_id) {
  // Must come before any write, so that a repeated call adds no second set of movements; the
  // UNIQUE production_order_id of stock_receipts would refuse only at the insert at the end.
  if (load_stock_receipt(db, production_order_id)) {
    throw CoreError::conflict("production order " + text::int_to_text(production_order_id) +
                              " has already been received into stock — a completion receipt is "
                              "recorded once");
  }
  NewReceipt receipt{production_order_id, 0, 0, actor_user_id};
  for (const ReceiptLine& line : lines) {
    // Added before the skip, so a line that received nothing still counts as ordered: ordered 10
    // and 5, received 8 and 0, give totals of 15 and 8 and a single movement.
    receipt.ordered_total = add_to_total(receipt.ordered_total, line.ordered_qty);
    if (line.received_qty <= 0) continue;
    receipt.received_total = add_to_total(receipt.received_total, line.received_qty);
    // Two lines with the same colourway and size land on the same item, as two movements.
    int64_t item = insert_stock_item(db, {season_id, style_id, line.colourway, line.size_label});
    apply_stock_movement(db, {item,
                              StockMovementKind::Receipt,
                              line.received_qty,
                              production_order_id,
                              {},
                              {},
                              {},
                              actor_user_id});
  }
  db::insert_row<NewReceiptTable>(db, receipt);
  // Read back because id and created_at are filled in by the table, not by NewReceipt.
  auto stored = load_stock_receipt(db, production_order_id);
  if (!stored) throw CoreError::not_found("stock receipt", production_order_id);
  return *stored;
}

std::optional<StockReceipt> load_stock_receipt(db::Connection& db, int64_t production_order_id) {
  static const std::string sql =
      db::select_from<StockReceiptTable>() + " WHERE production_order_id = ?1";
  return db.query_row(sql, db::read_row<StockReceiptTable>, production_order_id);
}

std::vector<ReceiptMovement> list_receipt_movements(db::Connection& db,
                                                    int64_t production_order_id) {
  // The literal 'receipt' must stay equal to what kind_text returns for Receipt, or the list comes
  // back empty.
  return db.query_rows(
      "SELECT si.colourway, si.size_label, sm.qty_delta FROM stock_movements sm "
      "JOIN stock_items si ON si.id = sm.stock_item_id "
      "WHERE sm.kind = 'receipt' AND sm.production_order_id = ?1 ORDER BY sm.id",
      [](const db::Statement& row) {
        return ReceiptMovement{row.get_text(0), row.get_text(1), row.get_int64(2)};
      },
      production_order_id);
}

}  // namespace loomaris::stock
