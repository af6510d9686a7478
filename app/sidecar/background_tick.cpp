/*
 * Runs the periodic requests and spaces out the bridge poll after errors. run_background_sync
 * sleeps on the stop signal before the first cycle and between cycles, so raising it wakes the
 * thread and no further cycle starts. The back-off state is local to that loop and needs no lock.
 */
#include "sidecar/background_tick.hpp"

#include <algorithm>

#include "generated/app_version.hpp"

namespace loomaris::sidecar {

TickOptions default_tick_options() {
  TickOptions options;
  options.app_version = std::string(kAppVersion);
  return options;
}

bool BridgePollBackoff::take_turn() {
  if (skip_ == 0) return true;
  --skip_;
  return false;
}

void BridgePollBackoff::record(bool reply_held_error) {
  if (!reply_held_error) {
    failures_ = 0;
    skip_ = 0;
    return;
  }
  // If every poll fails, polls fall in cycles 1, 3, 6, 11 and 16: the skips are 1, 2, 4 and 4, and
  // the cap at 3 stops them growing.
  failures_ = std::min<uint32_t>(failures_ + 1, 3);
  skip_ = 1u << (failures_ - 1);
}

void run_tick_cycle(SharedCore& core, const TickOptions& options, BridgePollBackoff& backoff) {
  if (options.routes.dispatch_sync) options.routes.dispatch_sync(core);
  (void)post_to_core(core, "/api/v1/updates/check", Json{{"app_version", options.app_version}});
  if (options.routes.bridge_poll && backoff.take_turn()) {
    backoff.record(options.routes.bridge_poll(core));
  }
}

void run_background_sync(SharedCore core, TickOptions options, std::shared_ptr<StopSignal> stop) {
  BridgePollBackoff backoff;
  if (stop->wait_for(options.timings.first_delay)) return;
  do {
    try {
      run_tick_cycle(core, options, backoff);
    } catch (...) {
      // Only an unexpected failure of a later route could get here; the next
      // cycle tries again.
    }
  } while (!stop->wait_for(options.timings.interval));
}

}  // namespace loomaris::sidecar
