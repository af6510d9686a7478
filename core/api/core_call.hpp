// The one way a host reaches the core: the desktop bridge's api_call, the
// request driver and the development server all call through here, so the
// lock, the poison rule and the catch of the unexpected live in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::api {

// No reply: the request failed in a way the core does not answer (the
// message is the failure's own text, and the lock is poisoned when it failed
// under it), or an earlier one poisoned the lock ("core state lock poisoned").
struct CallFailure {
  std::string message;
};

using CallOutcome = std::variant<ApiReply, CallFailure>;

// The most a host takes of one request, its body's text as sent: enough for a
// 20 MB board file in base64, and a bound on the time and memory one request
// can hold the core lock for. Every host refuses more before reading it as JSON.
inline constexpr uint64_t kMaxRequestBodyBytes = uint64_t{32} << 20;

// The refusal of a body over that limit: 413 "validation", the same in every host.
ApiReply body_too_large_reply();

// Routes one request; the router takes the core lock as the rows need it.
CallOutcome call_core(SharedCore& core, std::string_view method, std::string_view path,
                      std::optional<Json> body);

}  // namespace loomaris::api
