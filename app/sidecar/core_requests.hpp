// How the background threads reach the rest of the core: through the router
// in-process, with the method, path and body the interface would send, so the
// sign-in gate and every rule of a route apply to them as to the interface.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::sidecar {

// The reply's body as a tree (a body written as text read back), whatever its
// status; none when the core gave no reply (a poisoned lock).
std::optional<Json> post_to_core(SharedCore& core, std::string_view path, std::optional<Json> body);

// The body is an object with an `error` member.
bool reply_holds_error(const std::optional<Json>& body);

// Routes the threads call that belong to other areas. One whose area is not
// built yet stays unset (and is skipped); wiring one is setting it in
// later_routes() to post its route through post_to_core.
struct LaterRoutes {
  // The tick, every cycle before the update check: POST /api/v1/dispatch/sync, no body.
  std::function<void(SharedCore&)> dispatch_sync;
  // The tick, every cycle unless backed off, and the worker after a job that
  // finished or was cancelled while it ran: POST /api/v1/bridge/poll, no body.
  // True when the reply holds an error (the tick backs off).
  std::function<bool(SharedCore&)> bridge_poll;
  // The cancel watcher, every third look: POST /api/v1/bridge/cancel-sync, no body.
  std::function<void(SharedCore&)> bridge_cancel_sync;
};

// The routes as far as their areas exist.
LaterRoutes later_routes();

}  // namespace loomaris::sidecar
