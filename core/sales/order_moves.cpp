/*
 * Moves an order along after confirmation, or cancels it. Each change checks the order's status,
 * writes the new one and records an audit entry; cancelling a confirmed or shipped order also
 * reverses its stock movements. The handlers pass these functions to answer_order_change, which
 * supplies the loaded order and the surrounding transaction.
 */
#include "sales/order_moves.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "people/audit.hpp"
#include "sales/order_change.hpp"
#include "stock/movements.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::sales {

namespace {

using IntPair = std::pair<int64_t, int64_t>;

// The (first, second) integer columns of every row, in row order.
std::vector<IntPair> collect_int_pair_rows(db::Connection& db, const std::string& sql,
                                           int64_t parameter) {
  return db.query_rows(
      sql,
      [](const db::Statement& st) {
        return IntPair{st.get_int64(0), st.get_int64(1)};
      },
      parameter);
}

// The complete list of moves allowed here. Repeating a state, skipping one or going back is
// refused, so new to shipped fails, as does shipped to shipped.
bool may_move(std::string_view from, std::string_view to) {
  return (from == "confirmed" && to == "shipped") || (from == "shipped" && to == "delivered");
}

}  // namespace

void move_sales_order(db::Connection& db, const SalesOrder& order, std::string_view target,
                      std::optional<int64_t> actor) {
  if (!may_move(order.status, target)) {
    throw CoreError::invalid_transition("order " + order.order_no + " cannot move from " +
                                        order.status + " to " + std::string(target) +
                                        " — the order book runs new → confirmed → shipped → "
                                        "delivered");
  }
  set_order_status(db, order.id, target);
  // The order passed in was loaded before the update, so its status is still the old one and
  // serves as "from".
  people::insert_audit_log(db, actor, "sales.order_moved",
                           Json{{"from", order.status},
                                {"order_no", order.order_no},
                                {"sales_order_id", order.id},
                                {"to", std::string(target)}});
}

void cancel_sales_order(db::Connection& db, const SalesOrder& order, std::optional<int64_t> actor) {
  // A new order has no stock to give back, so only its status changes.
  if (order.status == "new") {
    set_order_status(db, order.id, "cancelled");
  } else if (order.status == "confirmed" || order.status == "shipped") {
    // The sale movements are read completely into a vector first, so no query over them is open
    // while the reversals are applied.
    const std::vector<IntPair> sales = collect_int_pair_rows(
        db,
        "SELECT stock_item_id, qty_delta FROM stock_movements WHERE kind = 'sale' AND "
        "sales_order_id = ?1 ORDER BY id",
        order.id);
    // Reversals and status change stand or fall together: if one movement is refused, the commit
    // is not reached and the order keeps its state.
    db::Transaction tx(db);
    // A sale of three pieces is stored as a delta of -3, and 0 - (-3) puts 3 back on the same
    // stock item.
    for (const auto& [item, qty_delta] : sales) {
      // A delta the ledger could not negate is held at the top, which the
      // movement path refuses as past the largest balance.
      int64_t back = text::checked_sub(0, qty_delta).value_or(std::numeric_limits<int64_t>::max());
      stock::apply_stock_movement(
          db, {item, stock::StockMovementKind::SaleReversal, back, {}, order.id, {}, {}, actor});
    }
    set_order_status(db, order.id, "cancelled");
    tx.commit();
  } else {
    throw CoreError::invalid_transition("order " + order.order_no + " is " + order.status +
                                        " — a delivered or closed order cannot be cancelled; "
                                        "record a return instead");
  }
  // This comes after the inner commit, so it is the caller's transaction that ties the audit entry
  // to the cancellation.
  people::insert_audit_log(db, actor, "sales.order_cancelled",
                           Json{{"order_no", order.order_no}, {"sales_order_id", order.id}});
}

ApiReply handle_post_sales_orders_ship_deliver(CoreState& core, std::string_view id_segment,
                                               const std::optional<Json>& body,
                                               std::string_view target) {
  // Capturing the target as a view is enough, because answer_order_change runs the change before
  // it returns.
  return answer_order_change(
      core, id_segment, body,
      [target](db::Connection& db, const SalesOrder& order, std::optional<int64_t> actor) {
        move_sales_order(db, order, target, actor);
      });
}

ApiReply handle_post_sales_orders_cancel(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body) {
  return answer_order_change(core, id_segment, body, cancel_sales_order);
}

}  // namespace loomaris::sales
