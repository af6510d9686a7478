// The pay state: how and whether the customer has paid, a track of its own
// beside the order book. Any of the four keys may replace any other, in every
// state but cancelled, where it is frozen with the order.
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

// Refusals: validation for a text that is not exactly one of the keys, then
// an invalid transition for a cancelled order. The same state again is
// accepted and rewrites updated_at. Audit "sales.pay_state" with from and to.
void set_sales_pay_state(db::Connection& db, const SalesOrder& order, std::string_view pay_state,
                         std::optional<int64_t> actor);

// POST /sales/orders/{id}/pay {pay_state, actor_id?} — the body an object
// before the module switch is asked, then module orders, pay_state not blank,
// check_orders_edit — 200 document.
ApiReply handle_post_sales_orders_pay(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body);

}  // namespace loomaris::sales
