#include "setup/setup_app.hpp"

#include <system_error>

#include "ai/model_library.hpp"
#include "api/open_workspace.hpp"
#include "base/core_error.hpp"
#include "service/http_transport.hpp"
#include "sidecar/supervisor.hpp"

namespace loomaris::app {

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> find_manifest(const std::optional<fs::path>& program_dir,
                                      const fs::path& workspace) {
  std::vector<fs::path> places;
  if (program_dir) places.push_back(*program_dir / kManifestFileName);
  places.push_back(workspace / kManifestFileName);
  for (const fs::path& p : places) {
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(p, ec))) return p;
  }
  return std::nullopt;
}

}  // namespace

AppState setup_app(const SetupOptions& options) {
  fs::path folder = options.resolve_workspace();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    throw CoreError::io("cannot create the workspace folder " + folder.string() + ": " +
                        ec.message());
  }

  // The staged restore (its outcome goes to the standard error stream), the
  // pre-migration copy, the database with foreign keys on and the schema.
  CoreState core = api::open_workspace(folder);
  core.service = std::make_shared<service::HttpServiceTransport>();
  core.models->set_folder(folder);
  core.workspace_dir = folder;

  AppState state;
  state.workspace_dir = folder;
  state.core = std::make_shared<SharedCore>(std::move(core));

  std::optional<fs::path> manifest = find_manifest(options.program_dir, folder);
  fs::create_directories(folder / "models", ec);  // a failure shows in the model download later

  state.sidecar = std::make_shared<sidecar::SidecarState>();
  state.sidecar->models_dir = folder / "models";
  state.sidecar->workspace_dir = folder;
  state.sidecar->manifest_path = manifest;
  return state;
}

void start_background_threads(AppState& state, const BackgroundOptions& options) {
  auto threads = std::make_shared<sidecar::BackgroundThreads>();
  state.threads = threads;
  std::shared_ptr<sidecar::StopSignal> stop = threads->stop_signal();
  SharedCore core = *state.core;
  try {
    threads->start([engine = state.sidecar] { sidecar::run_sidecar_supervisor(engine); });
    threads->start([core, engine = state.sidecar, worker = options.worker, stop] {
      sidecar::run_job_worker(core, engine, worker, stop);
    });
    threads->start(
        [core, tick = options.tick, stop] { sidecar::run_background_sync(core, tick, stop); });
  } catch (...) {
    // Start-up stops: the threads already running must not outlive the state.
    stop_background_threads(state, std::chrono::seconds(1));
    throw;
  }
}

bool stop_background_threads(AppState& state, std::chrono::milliseconds limit) {
  // The supervisor ends on this flag, and the engine's end answers the
  // worker's call in flight at once.
  if (state.sidecar && !state.sidecar->shutting_down) sidecar::shut_down_sidecar(*state.sidecar);
  return state.threads ? state.threads->stop(limit) : true;
}

}  // namespace loomaris::app
