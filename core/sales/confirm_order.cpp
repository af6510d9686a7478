/*
 * Moves an order from "new" to "confirmed" and books its pieces out of stock. The handler hands
 * confirm_sales_order to answer_order_change, which deals with the request around it. The lines
 * are loaded once and walked twice, first to compare and then to book, and both walks build their
 * stock keys with the same helper, so the item checked is the item reduced.
 */
#include "sales/confirm_order.hpp"

#include <string>
#include <vector>

#include "people/audit.hpp"
#include "sales/order_change.hpp"
#include "seasons/styles.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

// Stock is looked up by season, style, colourway and size together, so pieces of another size
// cannot cover a shortage.
stock::StockKey stock_key_of(const SalesOrder& order, const SalesOrderLine& line,
                             const SalesOrderSize& size) {
  return {order.season_id, line.style_id, line.colourway, size.size_label};
}

// Builds the refusal and leaves the throw to the caller. With 3 pieces in stock and a size row of
// 5, the text reads "3 available, 5 requested".
CoreError not_enough_stock(const SalesOrder& order, const seasons::Style& style,
                           const SalesOrderLine& line, const SalesOrderSize& size,
                           int64_t available) {
  return CoreError::validation(
      "not enough stock to confirm " + order.order_no + ": style " + style.code + " (" +
      style.name + "), colourway " + line.colourway + ", size " + size.size_label + " — " +
      text::int_to_text(available) + " available, " + text::int_to_text(size.qty) +
      " requested. Nothing was consumed; receive or produce the missing pieces, or reduce the "
      "order.");
}

// Every size row of every sized line against its stock item; writes nothing.
void check_availability(db::Connection& db, const SalesOrder& order,
                        const std::vector<SalesOrderLine>& lines) {
  for (const SalesOrderLine& line : lines) {
    // A line without a size gives no stock key; the booking loop must skip the same lines as this
    // one.
    if (line.size_unspecified) continue;
    std::optional<seasons::Style> style = seasons::get_style(db, line.style_id);
    if (!style) throw CoreError::not_found("style", line.style_id);
    for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
      std::optional<stock::StockItem> item =
          stock::find_stock_item(db, stock_key_of(order, line, size));
      // A missing stock item counts as zero pieces, so a row of 2 is refused with 0 available. An
      // exact match passes: 5 in stock covers a row of 5.
      int64_t available = item ? item->qty : 0;
      if (available < size.qty) throw not_enough_stock(order, *style, line, size, available);
    }
  }
}

}  // namespace

void confirm_sales_order(db::Connection& db, const SalesOrder& order,
                         std::optional<int64_t> actor) {
  if (order.status != "new") {
    throw CoreError::invalid_transition("order " + order.order_no + " is " + order.status +
                                        " — only a new order can be confirmed");
  }
  const std::vector<SalesOrderLine> lines = load_sales_order_lines(db, order.id);
  check_availability(db, order, lines);

  // An exception before the commit abandons the movements already written along with the status.
  db::Transaction tx(db);
  for (const SalesOrderLine& line : lines) {
    if (line.size_unspecified) continue;
    for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
      int64_t item = stock::insert_stock_item(db, stock_key_of(order, line, size));
      // A sale is a negative quantity: a size row of 3 writes a movement of -3 that carries the
      // order's id.
      stock::apply_stock_movement(
          db, {item, stock::StockMovementKind::Sale, -size.qty, {}, order.id, {}, {}, actor});
    }
  }
  // Set in the same transaction as the movements, so a confirmed order has its stock taken, and a
  // later confirm stops at the status check instead of taking it twice.
  set_order_status(db, order.id, "confirmed");
  tx.commit();
  people::insert_audit_log(db, actor, "sales.order_confirmed",
                           Json{{"order_no", order.order_no}, {"sales_order_id", order.id}});
}

ApiReply handle_post_sales_orders_confirm(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body) {
  return answer_order_change(core, id_segment, body, confirm_sales_order);
}

}  // namespace loomaris::sales
