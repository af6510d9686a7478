// Stock receipts of production orders: when an order completes, what came in
// goes into stock once, as one receipt movement per colourway and size, and one
// receipt row keeps the ordered and received totals.
//
// Production's completion calls record_production_receipt inside the
// transaction that marks its order completed, with the season of the order's
// style and the order's quantity rows as lines, so the status, the items, the
// movements and the receipt commit or roll back together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::stock {

struct StockReceipt {
  int64_t id = 0;
  int64_t production_order_id = 0;
  int64_t received_total = 0;  // the received quantities above 0
  int64_t ordered_total = 0;   // the ordered quantities of every line
  std::optional<int64_t> actor_user_id;
  std::string created_at;
};

struct StockReceiptTable {
  using Record = StockReceipt;
  static constexpr std::string_view table = "stock_receipts";
  static constexpr auto fields = std::tuple{
      db::field("id", &StockReceipt::id),
      db::field("production_order_id", &StockReceipt::production_order_id),
      db::field("received_total", &StockReceipt::received_total),
      db::field("ordered_total", &StockReceipt::ordered_total),
      db::field("actor_user_id", &StockReceipt::actor_user_id),
      db::field("created_at", &StockReceipt::created_at),
  };
};

// One colourway and size of the order: the colourway's name (the text sales
// lines carry, not a colourway row id) and the size label, used exactly as given.
struct ReceiptLine {
  std::string colourway;
  std::string size_label;
  int64_t ordered_qty = 0;
  int64_t received_qty = 0;
};

// A receipt movement as read back for the order's views.
struct ReceiptMovement {
  std::string colourway;
  std::string size_label;
  int64_t qty_delta = 0;
};

// The receipt, once per order: a second one is a conflict ("production order
// {} has already been received into stock — …") and writes nothing. Lines
// whose received quantity is 0 or below are skipped (no item, no movement); a
// receipt row is written even when none received anything. Runs inside the
// caller's transaction and opens none; a failure leaves the caller to roll back.
StockReceipt record_production_receipt(db::Connection& db, int64_t production_order_id,
                                       int64_t season_id, int64_t style_id,
                                       const std::vector<ReceiptLine>& lines,
                                       std::optional<int64_t> actor_user_id);

// The order's receipt, or none before it completed.
std::optional<StockReceipt> load_stock_receipt(db::Connection& db, int64_t production_order_id);
// The order's receipt movements in ledger order; none before it completed.
std::vector<ReceiptMovement> list_receipt_movements(db::Connection& db,
                                                    int64_t production_order_id);

}  // namespace loomaris::stock
