// GET /sales/sell-through: the sell-through rows of a season, or of every season.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sales {

// GET /sales/sell-through?season_id — no guard, no module switch — 400 season_id not an id;
// 404 style.
ApiReply handle_get_sales_sell_through(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::sales
