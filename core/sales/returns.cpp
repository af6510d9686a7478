/*
 * Checks and records returns against a sales order. The POST handler reads the request into a
 * SalesReturnInput, and record_sales_return tests all of it against the stored order before it
 * writes the return, its lines, the restock movements and the order's new status. The limits rest
 * on sums over the return rows: read before the inserts they show what may still come back, read
 * after them they give the refunded total and the status. That is why the checks must stay ahead
 * of the inserts and the order update behind them.
 */
#include "sales/returns.hpp"

#include <limits>
#include <set>
#include <utility>

#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "sales/order_document.hpp"
#include "sales/records.hpp"
#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

// What new return and return line rows set.
struct NewReturnTable {
  using Record = SalesReturn;
  static constexpr std::string_view table = "sales_returns";
  // Leaves out id and created_at, so the 0 and the empty text that record_sales_return puts in
  // those members are never stored and the table fills both columns itself.
  static constexpr auto fields = kSalesReturnColumns;
};

struct NewReturnLineTable {
  using Record = SalesReturnLine;
  static constexpr std::string_view table = "sales_return_lines";
  static constexpr auto fields = kSalesReturnLineColumns;
};

// An order already partially_returned still qualifies, so one order can take several returns. A
// returned one does not, as every sold piece is back by then.
bool accepts_returns(std::string_view status) {
  return status == "shipped" || status == "delivered" || status == "partially_returned";
}

// Refunds are never negative, so a sum that does not fit passes every total.
void check_refund(db::Connection& db, const SalesOrder& order, int64_t refund_minor) {
  if (refund_minor < 0) throw CoreError::validation("a refund cannot be negative");
  // A return without money skips the sum and passes even when the order is already refunded in
  // full.
  if (refund_minor == 0) return;
  const int64_t already = total_refunded_minor(db, order.id);
  // With a total of 10000 and 7000 already refunded, 3000 more reaches 10000 and passes, while
  // 3001 is refused.
  std::optional<int64_t> after = text::checked_add(already, refund_minor);
  if (!after || *after > order.total_minor) {
    throw CoreError::validation("over-refund: " + text::format_amount_minor(already) +
                                " of the order's " + text::format_amount_minor(order.total_minor) +
                                " already refunded; " + text::format_amount_minor(refund_minor) +
                                " more cannot");
  }
}

// The over-return check counts only stored rows, so it cannot see another entry of the same
// request. With 3 sold and none back, two entries of 2 for one size would each pass alone. The
// same line under different sizes is fine.
void check_no_line_twice(const std::vector<SalesReturnLineInput>& lines) {
  std::set<std::pair<int64_t, std::string>> seen;
  for (const SalesReturnLineInput& line : lines) {
    if (!seen.insert({line.line_id, line.size_label}).second) {
      throw CoreError::validation(
          "this return names the same line and size twice — if part came back resellable and "
          "part damaged, record them as two returns");
    }
  }
}

// The result refers into `lines`, so that vector must outlive it. Searching only this order's
// lines is also what refuses a line id that belongs to another order.
const SalesOrderLine& order_line_of(const std::vector<SalesOrderLine>& lines,
                                    const SalesReturnLineInput& in, const SalesOrder& order) {
  for (const SalesOrderLine& line : lines) {
    if (line.id == in.line_id) return line;
  }
  throw CoreError::validation("return line " + text::int_to_text(in.line_id) +
                              " is not a line of order " + order.order_no);
}

// Refuses bringing back more pieces than were sold; `pieces` names them.
void check_not_over_returned(int64_t already, int64_t qty, int64_t sold,
                             const std::string& pieces) {
  // A sum that does not fit stands as the largest 64-bit value instead of wrapping to a negative
  // one that would pass. With 5 sold and 3 back, 2 more pass and 3 more are refused.
  if (text::checked_add(already, qty).value_or(std::numeric_limits<int64_t>::max()) > sold) {
    throw CoreError::validation("over-return: " + text::int_to_text(already) + " of " +
                                text::int_to_text(sold) + " " + pieces + " already came back; " +
                                text::int_to_text(qty) + " more cannot");
  }
}

// The pieces sold under the line and size the return names, against those
// already back.
void check_return_line(db::Connection& db, const SalesOrderLine& line,
                       const SalesReturnLineInput& in) {
  if (line.size_unspecified) {
    if (!in.size_label.empty()) {
      throw CoreError::validation(
          "this line was sold without a recorded size — its return names no size either");
    }
    // Such a line has no size rows, so its own qty is the limit, and what came back is stored
    // under the empty label.
    check_not_over_returned(returned_qty_for_size(db, line.id, ""), in.qty, line.qty,
                            "pieces of this line");
    return;
  }
  // The limit holds for each size by itself: with 2 of S and 3 of M sold, 3 of S are refused
  // although the line sold 5. A label that matches no size row falls through to the refusal below.
  for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
    if (size.size_label != in.size_label) continue;
    check_not_over_returned(returned_qty_for_size(db, line.id, size.size_label), in.qty, size.qty,
                            "pieces of size " + size.size_label);
    return;
  }
  throw CoreError::validation("size " + in.size_label + " was not sold on this line");
}

void check_lines(db::Connection& db, const SalesOrder& order,
                 const std::vector<SalesOrderLine>& order_lines, const SalesReturnInput& input) {
  check_no_line_twice(input.lines);
  for (const SalesReturnLineInput& in : input.lines) {
    // Must come before the over-return check, where a negative quantity would lower the sum and
    // pass.
    if (in.qty < 1) throw CoreError::validation("a return line's quantity is at least 1");
    if (in.condition != "resellable" && in.condition != "damaged") {
      throw CoreError::validation("a return line's condition is resellable or damaged");
    }
    check_return_line(db, order_line_of(order_lines, in, order), in);
  }
}

// Every sold piece of every line has come back, resellable or damaged.
bool fully_returned(db::Connection& db, const std::vector<SalesOrderLine>& lines) {
  // Compares size by size and stops at the first one still short. It has to run after the new
  // return lines are inserted, or the current return would not count.
  for (const SalesOrderLine& line : lines) {
    if (line.size_unspecified) {
      if (returned_qty_for_line(db, line.id) < line.qty) return false;
      continue;
    }
    for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
      if (returned_qty_for_size(db, line.id, size.size_label) < size.qty) return false;
    }
  }
  return true;
}

SalesReturnLineInput read_return_line(const Json& element) {
  if (!element.is_object()) {
    throw CoreError::refusal(CoreErrorKind::Validation, "each return line is an object");
  }
  SalesReturnLineInput in;
  in.line_id = require_int_field(element, "line_id");
  in.qty = require_pieces_field(element, "qty");
  in.condition = require_text_field(element, "condition");
  // Without a label the text is empty, the form check_return_line expects for a line sold without
  // a size.
  in.size_label = json::get_string(element, "size_label").value_or("");
  return in;
}

}  // namespace

// Sums the return rows themselves; the order's refunded_minor is only a copy of this result,
// written by record_sales_return.
int64_t total_refunded_minor(db::Connection& db, int64_t order_id) {
  return db.query_int64(
      "SELECT COALESCE(held_sum(refund_minor), 0) FROM sales_returns WHERE sales_order_id = ?1",
      order_id);
}

int64_t returned_qty_for_line(db::Connection& db, int64_t line_id) {
  return db.query_int64(
      "SELECT COALESCE(held_sum(qty), 0) FROM sales_return_lines WHERE line_id = ?1", line_id);
}

int64_t record_sales_return(db::Connection& db, int64_t order_id, const SalesReturnInput& input,
                            std::optional<int64_t> actor) {
  // Asked before the order is read, so a refused actor is not told whether the order exists.
  people::check_orders_edit(db, actor);
  std::optional<SalesOrder> order = load_sales_order(db, order_id);
  if (!order) throw CoreError::not_found("sales order", order_id);
  if (!accepts_returns(order->status)) {
    throw CoreError::invalid_transition("order " + order->order_no + " is " + order->status +
                                        " — a return is recorded against a shipped or delivered "
                                        "order");
  }
  check_refund(db, *order, input.refund_minor);
  if (input.lines.empty()) {
    throw CoreError::validation("a return names the lines and sizes that came back");
  }
  const std::vector<SalesOrderLine> order_lines = load_sales_order_lines(db, order_id);
  check_lines(db, *order, order_lines, input);

  // The return, its lines, the restock and the order's new state belong together and share this
  // one commit. The return row goes first because its id is needed by the lines and the movements.
  db::Transaction tx(db);
  const int64_t return_id = db::insert_row<NewReturnTable>(
      db, SalesReturn{0, order_id, input.reason, input.refund_minor, actor, ""});
  for (const SalesReturnLineInput& in : input.lines) {
    db::insert_row<NewReturnLineTable>(
        db, SalesReturnLine{0, return_id, in.line_id, in.size_label, in.qty, in.condition});
    // check_lines has already found this line, so the lookup does not refuse here.
    const SalesOrderLine& line = order_line_of(order_lines, in, *order);
    // The return line is stored by now; only the stock side is skipped. A line without a size has
    // no size label to name a stock item by.
    if (in.condition != "resellable" || line.size_unspecified) continue;
    int64_t item = stock::insert_stock_item(
        db, {order->season_id, line.style_id, line.colourway, in.size_label});
    stock::apply_stock_movement(db, {item,
                                     stock::StockMovementKind::ReturnRestock,
                                     in.qty,
                                     {},
                                     order_id,
                                     return_id,
                                     {},
                                     actor});
  }
  // Both figures are read back after the inserts, so they include this return. With 2 of S and 1
  // of M sold, bringing back the 2 of S gives partially_returned, and a later return of the M
  // gives returned.
  const int64_t refunded = total_refunded_minor(db, order_id);
  const std::string status = fully_returned(db, order_lines) ? "returned" : "partially_returned";
  db.execute(
      "UPDATE sales_orders SET status = ?1, refunded_minor = ?2, updated_at = datetime('now') "
      "WHERE id = ?3",
      status, refunded, order_id);
  tx.commit();
  // Logs the status just written; order->status still holds the one loaded before the return.
  people::insert_audit_log(db, actor, "sales.return_recorded",
                           Json{{"order_no", order->order_no},
                                {"refund_minor", input.refund_minor},
                                {"sales_order_id", order_id},
                                {"sales_return_id", return_id},
                                {"status", status}});
  return return_id;
}

ApiReply handle_post_sales_orders_returns(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "orders");
  auto lines = obj.find("lines");
  if (lines == obj.end() || !lines->is_array()) {
    throw CoreError::refusal(CoreErrorKind::Validation, "a return carries its lines under 'lines'");
  }
  // Bounds the list before any element is read or any query runs for it.
  check_row_bound("lines", lines->size());
  SalesReturnInput input;
  for (const Json& element : *lines) input.lines.push_back(read_return_line(element));
  std::optional<int64_t> actor = actor_id_of(body);
  input.reason = json::get_string(obj, "reason");
  // A request that gives no refund records a return of goods only.
  input.refund_minor = json::get_i64(obj, "refund_minor").value_or(0);
  // The document is built inside the same transaction as the return, so it shows the order with
  // this return already applied.
  return db::in_one_transaction(core.db, [&] {
    int64_t return_id = record_sales_return(core.db, id, input, actor);
    ApiReply reply = sales_order_document_reply(core.db, id, 201);
    reply.body["sales_return_id"] = return_id;
    return reply;
  });
}

ApiReply handle_get_sales_orders_returns(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  // The handler does not load the order itself, so the refusal for an unknown id has to come from
  // sales_returns_to_json.
  return ok_reply(Json{{"returns", sales_returns_to_json(core.db, id)}});
}

}  // namespace loomaris::sales
