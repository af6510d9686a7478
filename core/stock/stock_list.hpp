// The two stock reads: the stock list with its depleted alert, and one item's
// ledger. Neither has a guard or a module switch.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::stock {

// GET /stock?season_id — no guard — 400 season_id not an id. Items ordered by
// style code, colourway and size, each with its style's code and name, its
// season's name and whether it is depleted.
ApiReply handle_get_stock(CoreState& core, std::string_view raw_query);
// GET /stock/{id}/movements — no guard — 400 invalid id; 404 stock item.
ApiReply handle_get_stock_movements(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::stock
