// The one way a host reaches the core: the desktop bridge's api_call, the
// request driver and the development server all call through here, so the
// lock, the poison rule and the catch of the unexpected live in one place.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::api {

// No reply: the core lock is poisoned, by this request (the message is its
// failure's own text) or by an earlier one ("core state lock poisoned").
struct LockFailure {
  std::string message;
};

using CallOutcome = std::variant<ApiReply, LockFailure>;

// Routes one request under the core lock.
CallOutcome call_core(SharedCore& core, std::string_view method, std::string_view path,
                      std::optional<Json> body);

}  // namespace loomaris::api
