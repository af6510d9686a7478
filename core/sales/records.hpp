// The stored form of sales orders: the five sales tables, their records and
// the loaders every sales request shares. Of an order row only status,
// pay_state, refunded_minor and updated_at change after it is written; lines,
// sizes, returns and return lines are written once and never changed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::sales {

struct SalesOrder {
  int64_t id = 0;
  std::string order_no;
  int64_t season_id = 0;
  std::string customer_name;
  std::optional<std::string> customer_phone;
  std::string channel;
  std::string status;
  std::string pay_state;
  std::optional<std::string> courier;
  std::optional<std::string> consignment_id;
  int64_t total_minor = 0;
  int64_t refunded_minor = 0;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
};

// The sales_orders table: its fifteen columns in the order every read selects them.
struct SalesOrderTable {
  using Record = SalesOrder;
  static constexpr std::string_view table = "sales_orders";
  static constexpr auto fields = std::tuple{
      db::field("id", &SalesOrder::id),
      db::field("order_no", &SalesOrder::order_no),
      db::field("season_id", &SalesOrder::season_id),
      db::field("customer_name", &SalesOrder::customer_name),
      db::field("customer_phone", &SalesOrder::customer_phone),
      db::field("channel", &SalesOrder::channel),
      db::field("status", &SalesOrder::status),
      db::field("pay_state", &SalesOrder::pay_state),
      db::field("courier", &SalesOrder::courier),
      db::field("consignment_id", &SalesOrder::consignment_id),
      db::field("total_minor", &SalesOrder::total_minor),
      db::field("refunded_minor", &SalesOrder::refunded_minor),
      db::field("created_by_user_id", &SalesOrder::created_by_user_id),
      db::field("created_at", &SalesOrder::created_at),
      db::field("updated_at", &SalesOrder::updated_at),
  };
};

// One style and colourway of an order.
struct SalesOrderLine {
  int64_t id = 0;
  int64_t sales_order_id = 0;
  int64_t style_id = 0;
  std::string colourway;         // the text that keys stock items
  int64_t unit_price_minor = 0;  // fixed when the order was made, never recomputed
  int64_t qty = 0;
  int64_t line_total_minor = 0;
  bool size_unspecified = false;  // sold without a recorded size: no size rows, no stock moved
};

// Every column of a line but its id: what a new line row sets.
inline constexpr auto kSalesOrderLineColumns = std::tuple{
    db::field("sales_order_id", &SalesOrderLine::sales_order_id),
    db::field("style_id", &SalesOrderLine::style_id),
    db::field("colourway", &SalesOrderLine::colourway),
    db::field("unit_price_minor", &SalesOrderLine::unit_price_minor),
    db::field("qty", &SalesOrderLine::qty),
    db::field("line_total_minor", &SalesOrderLine::line_total_minor),
    db::field("size_unspecified", &SalesOrderLine::size_unspecified),
};

struct SalesOrderLineTable {
  using Record = SalesOrderLine;
  static constexpr std::string_view table = "sales_order_lines";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &SalesOrderLine::id)}, kSalesOrderLineColumns);
};

struct SalesOrderSize {
  int64_t id = 0;
  int64_t line_id = 0;
  std::string size_label;
  int64_t qty = 0;
};

// Every column of a size row but its id: what a new size row sets.
inline constexpr auto kSalesOrderSizeColumns = std::tuple{
    db::field("line_id", &SalesOrderSize::line_id),
    db::field("size_label", &SalesOrderSize::size_label),
    db::field("qty", &SalesOrderSize::qty),
};

struct SalesOrderSizeTable {
  using Record = SalesOrderSize;
  static constexpr std::string_view table = "sales_order_sizes";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &SalesOrderSize::id)}, kSalesOrderSizeColumns);
};

struct SalesReturn {
  int64_t id = 0;
  int64_t sales_order_id = 0;
  std::optional<std::string> reason;
  int64_t refund_minor = 0;
  std::optional<int64_t> actor_user_id;
  std::string created_at;
};

// The columns a new return row sets: all but the id and the time the table gives.
inline constexpr auto kSalesReturnColumns = std::tuple{
    db::field("sales_order_id", &SalesReturn::sales_order_id),
    db::field("reason", &SalesReturn::reason),
    db::field("refund_minor", &SalesReturn::refund_minor),
    db::field("actor_user_id", &SalesReturn::actor_user_id),
};

struct SalesReturnTable {
  using Record = SalesReturn;
  static constexpr std::string_view table = "sales_returns";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &SalesReturn::id)}, kSalesReturnColumns,
                     std::tuple{db::field("created_at", &SalesReturn::created_at)});
};

// Pieces that came back; a line sold without a size returns under the empty label.
struct SalesReturnLine {
  int64_t id = 0;
  int64_t return_id = 0;
  int64_t line_id = 0;
  std::string size_label;
  int64_t qty = 0;
  std::string condition;  // "resellable" or "damaged"
};

// Every column of a return line but its id: what a new return line sets.
inline constexpr auto kSalesReturnLineColumns = std::tuple{
    db::field("return_id", &SalesReturnLine::return_id),
    db::field("line_id", &SalesReturnLine::line_id),
    db::field("size_label", &SalesReturnLine::size_label),
    db::field("qty", &SalesReturnLine::qty),
    db::field("condition", &SalesReturnLine::condition),
};

struct SalesReturnLineTable {
  using Record = SalesReturnLine;
  static constexpr std::string_view table = "sales_return_lines";
  static constexpr auto fields =
      std::tuple_cat(std::tuple{db::field("id", &SalesReturnLine::id)}, kSalesReturnLineColumns);
};

std::optional<SalesOrder> load_sales_order(db::Connection& db, int64_t id);
// Each list is in ascending id.
std::vector<SalesOrderLine> load_sales_order_lines(db::Connection& db, int64_t sales_order_id);
std::vector<SalesOrderSize> load_sales_order_sizes(db::Connection& db, int64_t line_id);
// The size rows of every line of the order at once, by line id, then id.
std::vector<SalesOrderSize> load_sales_order_sizes_of_order(db::Connection& db,
                                                            int64_t sales_order_id);
std::vector<SalesReturn> load_sales_returns(db::Connection& db, int64_t sales_order_id);
std::vector<SalesReturnLine> load_sales_return_lines(db::Connection& db, int64_t return_id);
// Pieces of the line returned under exactly this size label; 0 when none.
int64_t returned_qty_for_size(db::Connection& db, int64_t line_id, std::string_view size_label);

}  // namespace loomaris::sales
