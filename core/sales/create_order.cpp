#include "sales/create_order.hpp"

#include <limits>
#include <set>

#include "base/request_readers.hpp"
#include "base/value_bounds.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "sales/order_document.hpp"
#include "sales/records.hpp"
#include "sales/sale_price.hpp"
#include "sales/value_lists.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::sales {

namespace {

// Counts and money here are never negative, so a sum that does not fit is held at the top.
int64_t held_sum(int64_t a, int64_t b) {
  return text::checked_add(a, b).value_or(std::numeric_limits<int64_t>::max());
}

// A line as it will be stored.
struct PricedLine {
  int64_t style_id = 0;
  std::string colourway;
  int64_t unit_price_minor = 0;
  int64_t qty = 0;
  int64_t line_total_minor = 0;
  bool size_unspecified = false;
  SizeRows sizes;
};

// What new line and size rows set: every column but the id.
struct NewLineTable {
  using Record = SalesOrderLine;
  static constexpr std::string_view table = "sales_order_lines";
  static constexpr auto fields = kSalesOrderLineColumns;
};

struct NewSizeTable {
  using Record = SalesOrderSize;
  static constexpr std::string_view table = "sales_order_sizes";
  static constexpr auto fields = kSalesOrderSizeColumns;
};

// The line's pieces: its count without sizes, or the sum of its size rows.
void count_pieces(const SalesOrderLineInput& in, const seasons::Style& style, PricedLine& line) {
  if (in.size_unspecified) {
    if (!in.sizes.empty()) {
      throw CoreError::validation(
          "a size-unspecified line carries no size rows — the size genuinely wasn't recorded");
    }
    if (!in.qty || *in.qty < 1) {
      throw CoreError::validation("a size-unspecified line names how many pieces were sold");
    }
    check_piece_bound("qty", *in.qty);
    line.qty = *in.qty;
    return;
  }
  if (in.sizes.empty()) {
    throw CoreError::validation("a line for style " + style.code + " / " + line.colourway +
                                " names its sizes — or is flagged size-unspecified when the "
                                "size wasn't recorded");
  }
  line.sizes = collect_trimmed_texts(in.sizes);
  std::set<std::string> seen;
  for (const auto& [label, qty] : line.sizes) {
    if (label.empty() || qty < 1) {
      throw CoreError::validation("every size row names a size and a quantity of at least 1");
    }
    if (!seen.insert(label).second) {
      throw CoreError::validation("size " + label + " appears twice on one line");
    }
    line.qty = held_sum(line.qty, qty);
  }
}

// The order's rules, line by line; the first line's style fixes the season.
std::vector<PricedLine> price_lines(db::Connection& db, const SalesOrderInput& input,
                                    int64_t& season_id) {
  std::vector<PricedLine> lines;
  std::set<std::pair<int64_t, std::string>> seen;
  for (const SalesOrderLineInput& in : input.lines) {
    std::optional<seasons::Style> style = seasons::get_style(db, in.style_id);
    if (!style) throw CoreError::not_found("style", in.style_id);
    if (lines.empty()) {
      season_id = style->season_id;
    } else if (style->season_id != season_id) {
      throw CoreError::validation(
          "all lines of one order belong to one season — style " + style->code + " is in season " +
          text::int_to_text(style->season_id) + ", this order is in season " +
          text::int_to_text(season_id) + "; a mixed-season sale is two orders");
    }
    PricedLine line;
    line.style_id = in.style_id;
    line.colourway = std::string(text::trim_unicode_ws(in.colourway));
    if (line.colourway.empty()) {
      throw CoreError::validation("a line for style " + style->code + " names its colourway");
    }
    if (!seen.insert({in.style_id, line.colourway}).second) {
      throw CoreError::validation("style " + style->code + " / " + line.colourway +
                                  " appears twice on this order — merge its sizes into one line");
    }
    if (in.unit_price_minor) {
      if (*in.unit_price_minor < 0) {
        throw CoreError::validation("a line's unit price cannot be negative");
      }
      check_money_bound("unit_price_minor", *in.unit_price_minor);
    }
    // A style's price is bounded where it enters (and refused at its sale beyond it).
    line.unit_price_minor =
        in.unit_price_minor ? *in.unit_price_minor : style_sale_price(db, in.style_id);
    line.size_unspecified = in.size_unspecified;
    count_pieces(in, *style, line);
    // Named by what the line sent: its qty and its price, or the style's.
    const std::string price = in.unit_price_minor ? "unit_price_minor" : "the style's price";
    line.line_total_minor = money_for_pieces(
        line.qty, line.unit_price_minor,
        "qty × " + price + " on the line for style " + style->code + " / " + line.colourway);
    lines.push_back(std::move(line));
  }
  return lines;
}

SizeRows read_size_rows(const Json& line) {
  SizeRows rows;
  auto sizes = line.find("sizes");
  if (sizes == line.end() || !sizes->is_array()) return rows;
  for (const Json& row : *sizes) {
    if (!row.is_object()) {
      throw CoreError::refusal(CoreErrorKind::Validation, "each size row is an object");
    }
    std::string label = require_text_field(row, "size_label");
    rows.emplace_back(std::move(label), require_pieces_field(row, "qty"));
  }
  return rows;
}

// A line's own price: none when absent, null or a fraction of a minor unit
// (the style's price then serves); a price of another kind is refused, never
// taken for no price. An integer beyond 64 bits reads as a float too, on
// either side: it is no fraction, and is refused with the integers that do
// not fit (every float at or beyond 2^63 either way is one of them).
std::optional<int64_t> read_unit_price(const Json& line) {
  auto it = line.find("unit_price_minor");
  if (it != line.end() && it->is_number()) return whole_number_field(line, "unit_price_minor");
  return optional_int_field(line, "unit_price_minor");
}

SalesOrderLineInput read_line(const Json& line) {
  if (!line.is_object()) {
    throw CoreError::refusal(CoreErrorKind::Validation, "each line is an object");
  }
  SalesOrderLineInput in;
  in.style_id = require_int_field(line, "style_id");
  in.colourway = require_text_field(line, "colourway");
  in.sizes = read_size_rows(line);
  in.unit_price_minor = read_unit_price(line);
  auto flag = line.find("size_unspecified");
  in.size_unspecified = flag != line.end() && flag->is_boolean() && flag->get<bool>();
  in.qty = whole_number_field(line, "qty");
  return in;
}

}  // namespace

SizeRows collect_trimmed_texts(const SizeRows& rows) {
  SizeRows out;
  out.reserve(rows.size());
  for (const auto& [text, number] : rows) {
    out.emplace_back(std::string(text::trim_unicode_ws(text)), number);
  }
  return out;
}

int64_t next_sales_order_id(db::Connection& db) {
  return db.query_int64("SELECT COALESCE(MAX(id), 0) + 1 FROM sales_orders");
}

int64_t create_sales_order(db::Connection& db, const SalesOrderInput& input,
                           std::optional<int64_t> actor) {
  people::check_orders_edit(db, actor);
  SalesOrder order;
  order.customer_name = std::string(text::trim_unicode_ws(input.customer_name));
  if (order.customer_name.empty()) {
    throw CoreError::validation("a sales order names its customer (the web rule)");
  }
  if (!is_sales_channel(input.channel)) {
    throw CoreError::validation("channel must be one of: " + sales_channel_keys());
  }
  order.pay_state = input.pay_state.value_or("cod_due");
  if (!is_pay_state(order.pay_state)) {
    throw CoreError::validation("pay_state must be one of: " + pay_state_keys());
  }
  if (input.courier && !is_courier(*input.courier)) {
    throw CoreError::validation("courier must be one of: " + courier_names());
  }
  if (input.lines.empty()) throw CoreError::validation("a sales order carries at least one line");
  std::vector<PricedLine> lines = price_lines(db, input, order.season_id);
  // Each line is within the bound, so the sum of two fits before it is checked.
  for (const PricedLine& line : lines) {
    order.total_minor += line.line_total_minor;
    if (order.total_minor > kMoneyBoundMinor) {
      throw CoreError::validation("the order's lines (qty × unit price) must add up to at most " +
                                  text::int_to_text(kMoneyBoundMinor));
    }
  }
  order.customer_phone = input.customer_phone;
  order.channel = input.channel;
  order.status = "new";
  order.courier = input.courier;
  order.consignment_id = input.consignment_id;
  order.created_by_user_id = actor;

  db::Transaction tx(db);
  order.id = next_sales_order_id(db);
  order.order_no = "SO-" + text::int_to_text(order.id);
  // The times the columns would default to, written with the rest of the record.
  order.created_at = *db.query_opt_text("SELECT datetime('now')");
  order.updated_at = order.created_at;
  db::insert_row<SalesOrderTable>(db, order);
  for (const PricedLine& line : lines) {
    int64_t line_id = db::insert_row<NewLineTable>(
        db, SalesOrderLine{0, order.id, line.style_id, line.colourway, line.unit_price_minor,
                           line.qty, line.line_total_minor, line.size_unspecified});
    for (const auto& [label, qty] : line.sizes) {
      db::insert_row<NewSizeTable>(db, SalesOrderSize{0, line_id, label, qty});
    }
  }
  tx.commit();
  people::insert_audit_log(db, actor, "sales.order_created",
                           Json{{"order_no", order.order_no},
                                {"sales_order_id", order.id},
                                {"total_minor", order.total_minor}});
  return order.id;
}

ApiReply handle_post_sales_orders(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "orders");
  SalesOrderInput input;
  input.customer_name = require_text_field(obj, "customer_name");
  input.channel = require_text_field(obj, "channel");
  auto lines = obj.find("lines");
  if (lines == obj.end() || !lines->is_array()) {
    throw CoreError::refusal(CoreErrorKind::Validation,
                             "a sales order carries its lines under 'lines'");
  }
  size_t rows = 0;
  for (const Json& line : *lines) {
    input.lines.push_back(read_line(line));
    // An order holds at most kRowBound lines and size rows together.
    rows += 1 + input.lines.back().sizes.size();
    check_row_bound("lines", rows);
  }
  std::optional<int64_t> actor = actor_id_of(body);
  input.customer_phone = json::get_string(obj, "customer_phone");
  input.pay_state = json::get_string(obj, "pay_state");
  input.courier = json::get_string(obj, "courier");
  input.consignment_id = json::get_string(obj, "consignment_id");
  return db::in_one_transaction(core.db, [&] {
    return sales_order_document_reply(core.db, create_sales_order(core.db, input, actor), 201);
  });
}

}  // namespace loomaris::sales
