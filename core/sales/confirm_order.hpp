// Confirming a new order takes its sold pieces out of stock, size by size, all
// or nothing: a first pass that writes nothing finds every size row's stock
// item and refuses the first row short of pieces; only then does one
// transaction write a sale movement per size row through the movement path
// and the new state. Lines sold without a recorded size never touch stock.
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

// Refusals: invalid transition for an order not new; not found "style" for a
// sized line's style; validation "not enough stock to confirm …" for the first
// size row short of pieces; the movement path's own refusals. Nothing is
// written on any of them. The audit row "sales.order_confirmed" follows the commit.
void confirm_sales_order(db::Connection& db, const SalesOrder& order, std::optional<int64_t> actor);

// POST /sales/orders/{id}/confirm — module orders, check_orders_edit, optional
// {actor_id} — 200 with the order's document.
ApiReply handle_post_sales_orders_confirm(CoreState& core, std::string_view id_segment,
                                          const std::optional<Json>& body);

}  // namespace loomaris::sales
