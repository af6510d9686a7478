// What every request that moves one order shares: the acting user passes the
// orders edit guard, then the order is loaded, and a move writes its new state
// with the time of the change. The order book runs new → confirmed → shipped
// → delivered; cancelled is final; returns lead to partially_returned and
// returned.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "sales/records.hpp"

namespace loomaris::sales {

// The order the change applies to. Refusals, in this order: the guard's (not
// found "user", forbidden), then not found "sales order".
SalesOrder load_order_to_change(db::Connection& db, int64_t order_id, std::optional<int64_t> actor);

using OrderChange =
    std::function<void(db::Connection&, const SalesOrder&, std::optional<int64_t> actor)>;

// A request whose body is optional: the {id} segment, the orders module
// switch, the acting user (the body's actor_id, when it is an object), the
// guard and the order, then the change; 200 with the order's document.
ApiReply answer_order_change(CoreState& core, std::string_view id_segment,
                             const std::optional<Json>& body, const OrderChange& change);

// Sets the order's status and its updated_at.
void set_order_status(db::Connection& db, int64_t order_id, std::string_view status);

}  // namespace loomaris::sales
