/*
 * Builds the JSON document of one order from its stored rows. sales_order_document_reply starts
 * from the order's own columns, then adds labels, lines, returns and the invoice file name, each
 * read through the same connection. Called inside a transaction, as the order changes do, it
 * therefore reports what that transaction has just written.
 */
#include "sales/order_document.hpp"

#include "base/request_readers.hpp"
#include "sales/invoice_file.hpp"
#include "sales/records.hpp"
#include "sales/value_lists.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

// The note a line sold without a size carries: its pieces never moved stock.
constexpr std::string_view kSizeNotRecordedNote = "size not recorded; stock not adjusted";

Json size_to_json(db::Connection& db, const SalesOrderSize& size) {
  return Json{{"id", size.id},
              {"size_label", size.size_label},
              {"qty", size.qty},
              {"returned_qty", returned_qty_for_size(db, size.line_id, size.size_label)}};
}

// Starts from the line's own columns and adds the derived keys. Style keys are present even when
// the style is gone, with null values, so a reader can rely on them.
Json line_to_json(db::Connection& db, const SalesOrderLine& line) {
  Json out = db::to_json<SalesOrderLineTable>(line);
  std::optional<seasons::Style> style = seasons::get_style(db, line.style_id);
  out["style_code"] = style ? Json(style->code) : Json(nullptr);
  out["style_name"] = style ? Json(style->name) : Json(nullptr);
  Json sizes = Json::array();
  // The line's figure is the sum over its sizes: one piece returned of S and two of M give 3. For
  // a line without a recorded size the sum is replaced, not added to, by the count under the empty
  // label.
  int64_t returned = 0;
  for (const SalesOrderSize& size : load_sales_order_sizes(db, line.id)) {
    Json row = size_to_json(db, size);
    returned += row["returned_qty"].get<int64_t>();
    sizes.push_back(std::move(row));
  }
  // A line sold without a size has its returns under the empty label.
  if (line.size_unspecified) returned = returned_qty_for_size(db, line.id, "");
  out["sizes"] = std::move(sizes);
  out["returned_qty"] = returned;
  out["stock_note"] = line.size_unspecified ? Json(kSizeNotRecordedNote) : Json(nullptr);
  return out;
}

}  // namespace

Json sales_returns_to_json(db::Connection& db, int64_t sales_order_id) {
  // Without this check a missing order would look like an order with no returns, as both would
  // give an empty array.
  if (!load_sales_order(db, sales_order_id))
    throw CoreError::not_found("sales order", sales_order_id);
  Json out = Json::array();
  for (const SalesReturn& ret : load_sales_returns(db, sales_order_id)) {
    Json row = db::to_json<SalesReturnTable>(ret);
    Json lines = Json::array();
    for (const SalesReturnLine& line : load_sales_return_lines(db, ret.id)) {
      lines.push_back(db::to_json<SalesReturnLineTable>(line));
    }
    row["lines"] = std::move(lines);
    out.push_back(std::move(row));
  }
  return out;
}

ApiReply sales_order_document_reply(db::Connection& db, int64_t sales_order_id, uint16_t status) {
  std::optional<SalesOrder> order = load_sales_order(db, sales_order_id);
  // Checked before anything else is read, as the order is dereferenced below. The message is
  // worded here and differs from the not-found error of sales_returns_to_json, which repeats the
  // lookup but cannot be the first to miss.
  if (!order) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "no sales order " + text::int_to_text(sales_order_id));
  }
  Json out = db::to_json<SalesOrderTable>(*order);
  out["channel_label"] = sales_channel_label(order->channel);
  out["pay_label"] = pay_state_label(order->pay_state);
  Json lines = Json::array();
  for (const SalesOrderLine& line : load_sales_order_lines(db, sales_order_id)) {
    lines.push_back(line_to_json(db, line));
  }
  out["lines"] = std::move(lines);
  out["returns"] = sales_returns_to_json(db, sales_order_id);
  std::optional<std::string> invoice = stored_invoice_file_name(db, sales_order_id);
  out["invoice_file_name"] = invoice ? Json(*invoice) : Json(nullptr);
  return ApiReply{status, Json{{"sales_order", std::move(out)}}, {}};
}

ApiReply handle_get_sales_orders_item(CoreState& core, std::string_view id_segment) {
  return sales_order_document_reply(core.db, parse_path_id(id_segment), 200);
}

}  // namespace loomaris::sales
