// The moves of the order book that follow confirmation: shipping and
// delivering record the courier's progress and touch no stock; cancelling
// gives back, in one transaction, every piece the order's confirmation took.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "sales/records.hpp"

namespace loomaris::sales {

// confirmed → shipped, shipped → delivered; any other pair is an invalid
// transition. Audit "sales.order_moved" with from and to.
void move_sales_order(db::Connection& db, const SalesOrder& order, std::string_view target,
                      std::optional<int64_t> actor);

// A new order only changes state; a confirmed or shipped one also gets a
// sale_reversal for each of its sale movements, in their order. Any other state
// is an invalid transition. Audit "sales.order_cancelled".
void cancel_sales_order(db::Connection& db, const SalesOrder& order, std::optional<int64_t> actor);

// POST /sales/orders/{id}/ship (target "shipped") and …/deliver (target
// "delivered") — module orders, check_orders_edit, optional {actor_id} — 200 document.
ApiReply handle_post_sales_orders_ship_deliver(CoreState& core, std::string_view id_segment,
                                               const std::optional<Json>& body,
                                               std::string_view target);
// POST /sales/orders/{id}/cancel — module orders, check_orders_edit, optional {actor_id}.
ApiReply handle_post_sales_orders_cancel(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::sales
