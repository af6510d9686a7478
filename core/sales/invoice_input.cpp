/*
 * Gathers what an invoice prints into one InvoiceInput, so that drawing needs no database.
 * read_invoice_input loads the order first and refuses a missing or cancelled one before any line
 * is read. The facts and totals are then built from that loaded record, while the item rows come
 * from the order's lines joined in memory to two maps, style texts by style id and size texts by
 * line id. All values leave here as finished text, amounts included.
 */
#include "sales/invoice_input.hpp"

#include <limits>
#include <map>
#include <utility>

#include "base/core_error.hpp"
#include "pdf/number_format.hpp"
#include "sales/records.hpp"
#include "sales/value_lists.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

namespace {

constexpr std::string_view kCurrency = "BDT";

std::string money(int64_t minor) {
  return pdf::format_money_minor(minor, kCurrency);
}

// "{code} — {name}" of every style the lines name; a style gone from the
// table prints as "style-{id}".
std::map<int64_t, std::string> style_texts(db::Connection& db,
                                           const std::vector<SalesOrderLine>& lines) {
  std::vector<int64_t> ids;
  for (const SalesOrderLine& line : lines) ids.push_back(line.style_id);
  std::map<int64_t, std::string> texts;
  // Several lines may share a style, so ids can repeat in the request; emplace keeps one text per
  // style id whatever comes back.
  for (const seasons::Style& style : seasons::get_styles(db, std::move(ids))) {
    texts.emplace(style.id, style.code + " — " + style.name);
  }
  return texts;
}

// "S x 2, M x 3" of each line that has sizes, by line id.
std::map<int64_t, std::string> size_texts(db::Connection& db, int64_t order_id) {
  std::map<int64_t, std::string> texts;
  for (const SalesOrderSize& size : load_sales_order_sizes_of_order(db, order_id)) {
    // Indexing creates an empty text at a line's first size, and that emptiness is what tells the
    // next statement to leave out the comma. Sizes S 2 and M 3 of one line give "S x 2", then "S x
    // 2, M x 3".
    std::string& out = texts[size.line_id];
    if (!out.empty()) out += ", ";
    out += size.size_label + " x " + text::int_to_text(size.qty);
  }
  return texts;
}

std::vector<pdf::TableRow> item_rows(db::Connection& db, int64_t order_id) {
  const std::vector<SalesOrderLine> lines = load_sales_order_lines(db, order_id);
  const std::map<int64_t, std::string> styles = style_texts(db, lines);
  const std::map<int64_t, std::string> sizes = size_texts(db, order_id);
  std::vector<pdf::TableRow> rows;
  for (const SalesOrderLine& line : lines) {
    auto style = styles.find(line.style_id);
    auto sized = sizes.find(line.id);
    std::string sizes_text;
    // The flag wins over any size rows. A line with neither the flag nor size rows prints an empty
    // cell.
    if (line.size_unspecified) {
      sizes_text = "size not recorded";
    } else if (sized != sizes.end()) {
      sizes_text = sized->second;
    }
    // The cells must stay in the order of the column headings in draw_items, which pairs them by
    // position only.
    rows.push_back(
        {style != styles.end() ? style->second : "style-" + text::int_to_text(line.style_id),
         line.colourway, sizes_text, text::int_to_text(line.qty), money(line.unit_price_minor),
         money(line.line_total_minor)});
  }
  return rows;
}

// "partially_returned" prints as two words.
std::string status_text(std::string status) {
  for (char& c : status) {
    if (c == '_') c = ' ';
  }
  return status;
}

// Rows of optional columns are left out when the column is NULL, kept when it is empty.
std::vector<pdf::LabelValue> fact_rows(const SalesOrder& order, std::string_view invoice_date) {
  std::vector<pdf::LabelValue> facts = {{"Order", order.order_no},
                                        {"Date", std::string(invoice_date)},
                                        {"Customer", order.customer_name}};
  if (order.customer_phone) facts.emplace_back("Phone", *order.customer_phone);
  facts.emplace_back("Channel", sales_channel_label(order.channel));
  facts.emplace_back("Payment", pay_state_label(order.pay_state));
  facts.emplace_back("Status", status_text(order.status));
  if (order.courier) facts.emplace_back("Courier", *order.courier);
  if (order.consignment_id) facts.emplace_back("Consignment", *order.consignment_id);
  return facts;
}

// The stored totals as they stand; nothing is recomputed from the lines.
std::vector<pdf::LabelValue> total_rows(const SalesOrder& order) {
  std::vector<pdf::LabelValue> totals = {{"Total", money(order.total_minor)}};
  // Without a refund the invoice shows Total alone. With a total of 500000 and 120000 refunded, in
  // minor units, three rows follow one another: 500000, 120000 and a net of 380000. A difference
  // that does not fit in 64 bits becomes the smallest int64_t instead of wrapping.
  if (order.refunded_minor > 0) {
    const int64_t net = text::checked_sub(order.total_minor, order.refunded_minor)
                            .value_or(std::numeric_limits<int64_t>::min());
    totals.emplace_back("Refunded", money(order.refunded_minor));
    totals.emplace_back("Net", money(net));
  }
  return totals;
}

}  // namespace

InvoiceInput read_invoice_input(db::Connection& db, int64_t order_id, std::string_view invoice_date,
                                std::optional<std::string> brand, std::string_view creation_date) {
  std::optional<SalesOrder> order = load_sales_order(db, order_id);
  if (!order) throw CoreError::not_found("sales order", order_id);
  if (order->status == "cancelled") {
    throw CoreError::validation("order " + order->order_no +
                                " is cancelled — there is no sale to invoice");
  }
  // The values are matched to InvoiceInput's fields by position, so reordering that struct means
  // reordering this list.
  return {order->order_no,         fact_rows(*order, invoice_date),
          item_rows(db, order_id), total_rows(*order),
          std::move(brand),        std::string(creation_date)};
}

}  // namespace loomaris::sales
