#include "setup/setup_app.hpp"

#include <system_error>
#include <thread>

#include "base/core_error.hpp"
#include "service/http_transport.hpp"
#include "sidecar/supervisor.hpp"
#include "workspace/open_workspace.hpp"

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
  CoreState core = workspace::open_workspace(folder);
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

void start_background_threads(const AppState& state) {
  std::thread(sidecar::run_sidecar_supervisor, state.sidecar).detach();
}

}  // namespace loomaris::app
