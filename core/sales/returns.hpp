// Returns: pieces of a shipped or delivered order that came back. Each return
// records its lines and its refund; resellable pieces of sized lines go back
// into stock through the movement path, damaged ones are only recorded. Every
// return rewrites the order's refunded total as the sum of its refunds, which
// never passes the order total, and moves the order to partially_returned or,
// once every sold piece is back, to returned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

struct SalesReturnLineInput {
  int64_t line_id = 0;
  std::string size_label;  // empty for a line sold without a size
  int64_t qty = 0;
  std::string condition;  // "resellable" or "damaged", compared exactly
};

struct SalesReturnInput {
  std::vector<SalesReturnLineInput> lines;  // in request order
  std::optional<std::string> reason;
  int64_t refund_minor = 0;
};

// The sum of the order's refunds; 0 without returns.
int64_t total_refunded_minor(db::Connection& db, int64_t order_id);
// Pieces of the line returned under any size label; 0 when none.
int64_t returned_qty_for_line(db::Connection& db, int64_t line_id);

// The new return's id. Every check comes before the first write: the orders
// guard; not found "sales order"; an invalid transition outside shipped,
// delivered and partially_returned; validation for a negative refund, a
// refund taking the refunds past the order total, no lines, a line and size
// named twice, and each line's quantity, condition, line, size and
// over-return. The audit row "sales.return_recorded" follows the commit.
int64_t record_sales_return(db::Connection& db, int64_t order_id, const SalesReturnInput& input,
                            std::optional<int64_t> actor);

// POST /sales/orders/{id}/returns — module orders — 201 with the order's
// document and sales_return_id.
ApiReply handle_post_sales_orders_returns(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body);
// GET /sales/orders/{id}/returns — 200 {"returns": [...]}; 404 no order.
ApiReply handle_get_sales_orders_returns(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::sales
