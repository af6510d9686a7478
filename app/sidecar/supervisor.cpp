/*
 * Keeps one engine process running until shutdown. The supervisor thread looks the engine up once,
 * then loops: start it, publish its connection, watch it, and on its end answer the callers still
 * waiting before it starts another. Other threads steer it through flags in SidecarState, and
 * `stopping` cuts its sleeps short.
 */
#include "sidecar/supervisor.hpp"

#include <signal.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "sidecar/engine_process.hpp"
#include "sidecar/engine_protocol.hpp"
#include "text/lossy_utf8.hpp"

namespace loomaris::sidecar {

namespace {

std::vector<std::string> engine_args(const SidecarState& state) {
  // A missing manifest still takes up its argument, so that the models folder stays in third
  // place.
  return {"serve", state.manifest_path ? text::to_utf8_lossy(state.manifest_path->string()) : "",
          text::to_utf8_lossy(state.models_dir.string())};
}

// Runs one started engine until it ends or is killed.
void supervise(const std::shared_ptr<SidecarState>& shared, const EngineProcess& proc) {
  SidecarState& state = *shared;
  auto pending = std::make_shared<PendingReplies>();
  {
    // The connection is published before `running`, so a thread that sees the flag up does not
    // find the connection still unset.
    std::lock_guard lock(state.connection_mutex);
    state.connection = SidecarConnection{std::make_shared<EnginePipe>(proc.stdin_fd), pending};
  }
  state.running = true;
  set_sidecar_status(state, std::nullopt);
  // The detached reader may outlive this function; it shares ownership of the map and the state,
  // and closes stdout_fd itself.
  std::thread(read_sidecar_output, pending, proc.stdout_fd, shared).detach();

  for (;;) {
    // The exchange uses the restart request up, so one request kills one engine.
    if (state.shutting_down || state.restart_requested.exchange(false)) {
      kill_and_reap(proc.pid);
      break;
    }
    if (engine_has_ended(proc.pid)) break;
    state.stopping.wait_for(state.timings.watch);
  }

  state.running = false;
  {
    // New callers are turned away before the map is emptied, and the promises are fulfilled
    // outside its lock.
    std::lock_guard lock(state.connection_mutex);
    state.connection.reset();
  }
  std::map<uint64_t, std::promise<Json>> waiting;
  {
    std::lock_guard lock(pending->mutex);
    waiting.swap(pending->waiting);
  }
  for (auto& [id, slot] : waiting) slot.set_value(sidecar_gone_reply());
}

}  // namespace

void run_sidecar_supervisor(std::shared_ptr<SidecarState> state) {
  // A write to an engine that just died must fail, not end the program.
  signal(SIGPIPE, SIG_IGN);
  const char* env = std::getenv("LOOMARIS_SIDECAR");
  std::optional<std::string> env_value = env ? std::optional<std::string>(env) : std::nullopt;
  EngineLookup lookup;
  lookup.env_value = env_value;
  lookup.program_dir = program_dir();
  lookup.checkout_dir = checkout_engine_dir();
  EngineLaunch launch = find_engine(lookup);
  if (launch.kind == EngineLaunch::Kind::NotFound) set_sidecar_status(*state, kEngineNotFound);

  const SupervisorTimings& t = state->timings;
  auto backoff = t.first_backoff;
  for (;;) {
    if (state->shutting_down) return;
    if (launch.kind == EngineLaunch::Kind::NotFound) {
      if (state->stopping.wait_for(t.not_found_wait)) return;
      continue;
    }
    auto started = start_engine(launch, engine_args(*state));
    if (auto* error = std::get_if<std::string>(&started)) {
      set_sidecar_status(*state, "could not start ai_engine: " + *error);
      if (state->stopping.wait_for(backoff)) return;
      // Failed starts in a row wait 2 s, 5 s, then 15 s each time with the default timings.
      backoff = backoff == t.first_backoff ? t.second_backoff : t.long_backoff;
      continue;
    }
    supervise(state, std::get<EngineProcess>(started));
    if (state->shutting_down) return;
    state->restarts.fetch_add(1);
    if (state->stopping.wait_for(t.restart_wait)) return;
    // After an engine has run, the next failed start waits 5 s by default, not the first step
    // again.
    backoff = t.second_backoff;
  }
}

void shut_down_sidecar(SidecarState& state) {
  // Set before the request, so that the engine's exit is taken as the shutdown and not followed by
  // a restart.
  state.shutting_down = true;
  (void)sidecar_call(state, "shutdown", Json::object(), std::chrono::milliseconds(500));
  state.stopping.raise();
}

}  // namespace loomaris::sidecar
