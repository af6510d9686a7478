// The desktop program: set-up hook, background threads, the window and its
// main loop. LOOMARIS_SELF_TEST=1 quits once the page has answered through the
// command bridge (used by the smoke test).
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "commands/commands.hpp"
#include "json/canonical_writer.hpp"
#include "setup/app_paths.hpp"
#include "setup/setup_app.hpp"
#include "shell/launcher.hpp"
#include "shell/window.hpp"
#include "sidecar/engine_process.hpp"

using namespace loomaris;

namespace {

// Closing the window: the engine is told to shut down and the background
// threads stop (each ends at its next wake-up, which the stop brings forward).
void on_exit(gpointer data) {
  auto* state = static_cast<app::AppState*>(data);
  app::stop_background_threads(*state, std::chrono::seconds(2));
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);

  app::AppState state;
  try {
    app::SetupOptions options;
    options.resolve_workspace = app::resolve_workspace_dir;
    options.program_dir = sidecar::program_dir();
    state = app::setup_app(options);
    app::start_background_threads(state);
  } catch (const std::exception& e) {
    // The reason may carry a stored name or a path: quoted, it stays one line.
    std::string why;
    json::append_string_literal(why, e.what());
    std::cerr << "Loomaris could not start: " << why << '\n';
    return 1;
  }

  app::CommandContext context;
  context.resolve_workspace = app::resolve_workspace_dir;
  context.core = state.core;
  context.sidecar = state.sidecar;
  context.launcher = std::make_shared<app::GioLauncher>();

  app::WindowOptions window_options;
  window_options.workspace_dir = state.workspace_dir;
  const char* self_test = std::getenv("LOOMARIS_SELF_TEST");
  window_options.self_test = self_test && std::string(self_test) == "1";
  app::create_main_window(&context, window_options, on_exit, &state);
  gtk_main();
  app::stop_background_threads(state, std::chrono::seconds(2));
  // The background threads have stopped, unless one was still waiting on the
  // maker's service (bounded by its time-outs) and was let go; an engine's
  // reader and a request in flight may still run too. The destructors of the
  // state they use must not run under them: let a request in flight finish (it
  // holds the core lock), then end without destructors; every change is
  // already committed to the database.
  std::fflush(nullptr);
  if (state.core) {
    try {
      state.core->with_lock([](CoreState&) -> int { std::_Exit(0); });
    } catch (...) {
      // A poisoned lock: nothing is in flight.
    }
  }
  std::_Exit(0);
}
