/*
 * Sends the background threads' requests through the router and reduces each outcome to a JSON
 * tree, an error flag or nothing. later_routes binds fixed paths to callables, so the threads need
 * not know them.
 */
#include "sidecar/core_requests.hpp"

#include "api/core_call.hpp"
#include "json/reply_body.hpp"

namespace loomaris::sidecar {

std::optional<Json> post_to_core(SharedCore& core, std::string_view path,
                                 std::optional<Json> body) {
  api::CallOutcome outcome = api::call_core(core, "POST", path, std::move(body));
  const ApiReply* reply = std::get_if<ApiReply>(&outcome);
  if (!reply) return std::nullopt;
  // A body that cannot be read back as JSON is treated like a missing reply, so this CoreError
  // does not reach the calling thread.
  try {
    return json::body_tree(*reply);
  } catch (const CoreError&) {
    return std::nullopt;
  }
}

// No reply counts as no error.
bool reply_holds_error(const std::optional<Json>& body) {
  return body && body->is_object() && body->contains("error");
}

LaterRoutes later_routes() {
  LaterRoutes routes;
  routes.dispatch_sync = [](SharedCore& core) {
    (void)post_to_core(core, "/api/v1/dispatch/sync", std::nullopt);
  };
  routes.bridge_poll = [](SharedCore& core) {
    return reply_holds_error(post_to_core(core, "/api/v1/bridge/poll", std::nullopt));
  };
  routes.bridge_cancel_sync = [](SharedCore& core) {
    (void)post_to_core(core, "/api/v1/bridge/cancel-sync", std::nullopt);
  };
  return routes;
}

}  // namespace loomaris::sidecar
