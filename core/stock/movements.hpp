// The stock ledger and the one movement path. Every change of a balance is a
// signed movement written by apply_stock_movement, which refuses to take a
// balance below zero: receipts of production, goods-received notes,
// adjustments, sales, their reversals and restocked returns all pass through
// it, so an item's qty is always the sum of its movements' deltas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::stock {

// The six kinds, with the sign of their delta and the links their callers set.
enum class StockMovementKind {
  Receipt,        // positive; production_order_id
  Grn,            // positive (at least 1); no links
  Adjustment,     // either sign, never 0; reason
  Sale,           // negative; sales_order_id
  SaleReversal,   // positive, the negated sale; sales_order_id
  ReturnRestock,  // positive; sales_order_id and sales_return_id
};

// The word stored in stock_movements.kind: "receipt", "grn", "adjustment",
// "sale", "sale_reversal", "return_restock".
std::string_view kind_text(StockMovementKind kind);

// One movement to apply. The path does not check that the links fit the kind.
struct StockMove {
  int64_t stock_item_id = 0;
  StockMovementKind kind = StockMovementKind::Adjustment;
  int64_t qty_delta = 0;
  std::optional<int64_t> production_order_id;
  std::optional<int64_t> sales_order_id;
  std::optional<int64_t> sales_return_id;
  std::optional<std::string> reason;
  std::optional<int64_t> actor_user_id;
};

// A ledger row as read back.
struct StockMovement {
  int64_t id = 0;
  int64_t stock_item_id = 0;
  std::string kind;
  int64_t qty_delta = 0;
  std::optional<int64_t> production_order_id;
  std::optional<int64_t> sales_order_id;
  std::optional<int64_t> sales_return_id;
  std::optional<std::string> reason;
  std::optional<int64_t> actor_user_id;
  std::string created_at;
};

// The columns a movement row carries beside its item, kind and delta: the
// same in what is applied (StockMove) and what is read back (StockMovement).
template <typename R>
constexpr auto movement_link_fields() {
  return std::tuple{
      db::field("production_order_id", &R::production_order_id),
      db::field("sales_order_id", &R::sales_order_id),
      db::field("sales_return_id", &R::sales_return_id),
      db::field("reason", &R::reason),
      db::field("actor_user_id", &R::actor_user_id),
  };
}

struct StockMovementTable {
  using Record = StockMovement;
  static constexpr std::string_view table = "stock_movements";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &StockMovement::id),
                                db::field("stock_item_id", &StockMovement::stock_item_id),
                                db::field("kind", &StockMovement::kind),
                                db::field("qty_delta", &StockMovement::qty_delta)},
                     movement_link_fields<StockMovement>(),
                     std::tuple{db::field("created_at", &StockMovement::created_at)});
};

// The movement path: the new movement's id. Opens no transaction: the caller
// runs it inside the transaction of its whole change, so that a refusal or a
// failure leaves neither a movement nor a changed balance once it rolls back.
// Refusals: not found "stock item"; validation when the balance would go below
// zero ("stock cannot go negative: …") or past the largest count a row holds.
// The first incoming movement (grn or receipt, above 0) of an item sets its
// opening_qty, once; no other movement ever changes it.
int64_t apply_stock_movement(db::Connection& db, const StockMove& move);

// The item's movements in ledger order (ascending id).
std::vector<StockMovement> list_stock_movements(db::Connection& db, int64_t stock_item_id);

void write_stock_movement(json::StreamWriter& out, const StockMovement& movement);

}  // namespace loomaris::stock
