// The check every request passes before a route is matched: with workspace
// sign-in on, a change needs a signed-in user, who becomes its acting user.
#pragma once

#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

namespace loomaris::api {

// The body to hand on (possibly with actor_id set), or the refusal.
using GateOutcome = std::variant<std::optional<Json>, ApiReply>;

GateOutcome check_api_auth(CoreState& core, std::string_view method,
                           const std::vector<std::string_view>& rest, std::optional<Json> body);

}  // namespace loomaris::api
