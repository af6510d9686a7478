// The set-up hook: turns an empty or existing workspace folder into a running
// core, and starts the background threads.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "frame/core_state.hpp"
#include "sidecar/background_threads.hpp"
#include "sidecar/background_tick.hpp"
#include "sidecar/job_worker.hpp"
#include "sidecar/sidecar_state.hpp"

namespace loomaris::app {

struct SetupOptions {
  // Resolves the workspace folder; throws std::exception with the reason.
  std::function<std::filesystem::path()> resolve_workspace;
  // The folder of the running program (where a model manifest may lie), if known.
  std::optional<std::filesystem::path> program_dir;
};

// What the hook leaves behind for the shell's commands.
struct AppState {
  std::filesystem::path workspace_dir;
  std::shared_ptr<SharedCore> core;
  std::shared_ptr<sidecar::SidecarState> sidecar;
  // Set by start_background_threads.
  std::shared_ptr<sidecar::BackgroundThreads> threads;
};

// The waits of the job worker and the tick (the supervisor's are in the
// engine state); tests shorten them.
struct BackgroundOptions {
  sidecar::WorkerOptions worker;
  sidecar::TickOptions tick = sidecar::default_tick_options();
};

inline constexpr const char* kManifestFileName = "models-manifest.json";

// Workspace folder; staged restore, pre-migration copy, database and schema
// (api::open_workspace), core state with the HTTPS service transport,
// model library folder, manifest lookup, models folder and engine state.
// Throws (CoreError or std::exception) when start-up must stop.
AppState setup_app(const SetupOptions& options);

// The engine supervisor, the job worker and the background tick, as one group
// in `state.threads`. Throws std::system_error when a thread cannot be started.
void start_background_threads(AppState& state, const BackgroundOptions& options = {});

// The exit path: the engine is told to shut down (once), and every background
// thread is stopped and waited for, at most `limit`. True when all ended.
bool stop_background_threads(AppState& state, std::chrono::milliseconds limit);

}  // namespace loomaris::app
