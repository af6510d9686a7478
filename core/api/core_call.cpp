/*
 * Passes a request to the router and turns whatever escapes it into a CallFailure, so no exception
 * reaches the host.
 */
#include "api/core_call.hpp"

#include <exception>

#include "api/router.hpp"

namespace loomaris::api {

ApiReply body_too_large_reply() {
  return error_reply(413, "validation",
                     "the request body is too large — a request may carry at most 32 MB");
}

CallOutcome call_core(SharedCore& core, std::string_view method, std::string_view path,
                      std::optional<Json> body) {
  try {
    return route_api_request(core, method, path, std::move(body));
  } catch (const std::exception& failure) {
    return CallFailure{failure.what()};
  } catch (...) {
    // A thrown value that is not a std::exception has no text to read, so it gets this fixed
    // message.
    return CallFailure{"core state lock poisoned"};
  }
}

}  // namespace loomaris::api
