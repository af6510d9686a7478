// The check every request passes before its handler runs: with workspace
// sign-in on, a change needs a signed-in user, who becomes its acting user.
// What a request's area needs is its SignInRule; the gate knows no paths. A
// GET is a change only when its row says it writes.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "frame/route_rows.hpp"

namespace loomaris::api {

// The body to hand on (possibly with actor_id set), or the refusal.
using GateOutcome = std::variant<std::optional<Json>, ApiReply>;

// The gate's refusal alone, the body left as it is: for answering a refusal
// before the request waits its turn to write. None when the request passes.
std::optional<ApiReply> gate_refusal(CoreState& core, std::string_view method, SignInRule rule,
                                     const std::optional<Json>& body,
                                     GetEffect get_effect = GetEffect::ReadsOnly);

GateOutcome check_api_auth(CoreState& core, std::string_view method, SignInRule rule,
                           std::optional<Json> body, GetEffect get_effect = GetEffect::ReadsOnly);

}  // namespace loomaris::api
