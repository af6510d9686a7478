// Reading replies in the suites: the error object's parts, and the reply the
// router makes of what a helper throws.
#pragma once

#include <functional>
#include <string>

#include "base/api_reply.hpp"

namespace loomaris::testing {

// The error code and message of a refusal reply ("" when the body has none).
std::string error_code(const ApiReply& reply);
std::string error_message(const ApiReply& reply);
// "{status} {code}: {message}" of a reply.
std::string reply_text(const ApiReply& reply);

// The reply the router would make of the CoreError that `fn` throws; status 0
// when it throws nothing.
ApiReply failure_reply(const std::function<void()>& fn);
// "{status} {code}: {message}" of that reply, or "ok" when nothing was thrown.
std::string failure_text(const std::function<void()>& fn);

}  // namespace loomaris::testing
