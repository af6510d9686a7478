// Moving a production order by request: POST /production/orders/{id}/transition
// with the move table, the refusals that keep Ready for the final QC and
// in_production for the service, and who may make which move.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::production {

// POST /production/orders/{id}/transition — production module; cancelling
// names an approver, shipping a production editor or a Warehouse Manager,
// every other move a production editor — 400 id, body, status word; 404
// order, actor; 409 move; 200 with the detail view.
ApiReply handle_post_production_orders_transition(CoreState& core, std::string_view id_segment,
                                                  const std::optional<Json>& body);

}  // namespace loomaris::production
