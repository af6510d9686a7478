// The routes of seasons, styles, categories, the planner, size charts and the
// studio board.
#pragma once

#include <optional>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "api/router.hpp"

namespace loomaris::seasons {

std::optional<api::ApiReply> route_seasons(api::CoreState& core, api::Route& route);

}  // namespace loomaris::seasons
