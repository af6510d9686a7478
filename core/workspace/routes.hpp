// The route table of the workspace areas: /settings and /updates.
#pragma once

#include <optional>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "api/router.hpp"

namespace loomaris::workspace {

std::optional<api::ApiReply> route_workspace(api::CoreState& core, api::Route& route);

}  // namespace loomaris::workspace
