// The background tick: a while after start and then at every interval it posts
// the routes that keep the workspace in step with the outside (the quotation
// dispatch sync, the update check, the web bridge poll) through the router, as
// the interface would. Each route takes the core lock as it needs, so the tick
// never holds it across a call to the maker's service.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "frame/core_state.hpp"
#include "sidecar/core_requests.hpp"
#include "sidecar/stop_signal.hpp"

namespace loomaris::sidecar {

struct TickTimings {
  std::chrono::milliseconds first_delay{5'000};
  std::chrono::milliseconds interval{60'000};
};

struct TickOptions {
  TickTimings timings;
  LaterRoutes routes = later_routes();
  // The body of the update check: {"app_version": app_version}.
  std::string app_version;
};

// TickOptions with the program's own version.
TickOptions default_tick_options();

// The bridge poll's back-off: after the n-th error reply in a row the poll
// sits out the next 1, 2, 4, 4 ... cycles; a reply without an error ends it.
class BridgePollBackoff {
 public:
  // Whether this cycle polls; a skipped cycle counts down.
  bool take_turn();
  void record(bool reply_held_error);

 private:
  uint32_t failures_ = 0;  // 0 to 3
  uint32_t skip_ = 0;
};

// One cycle: the dispatch sync, the update check, the bridge poll unless
// backed off. Replies are ignored but for the poll's error member.
void run_tick_cycle(SharedCore& core, const TickOptions& options, BridgePollBackoff& backoff);

// The thread body: the first cycle after `first_delay`, then one every
// `interval` until `stop` is raised.
void run_background_sync(SharedCore core, TickOptions options, std::shared_ptr<StopSignal> stop);

}  // namespace loomaris::sidecar
