// The people area's routes: /users, /session, /meta, /modules, /team.
#pragma once

#include <optional>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "api/router.hpp"

namespace loomaris::people {

std::optional<api::ApiReply> route_people(api::CoreState& core, api::Route& route);

}  // namespace loomaris::people
