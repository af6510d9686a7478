// The one window "Loomaris" with its web view, the URI schemes of our own and
// the navigation lock.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>

#include "commands/commands.hpp"

namespace loomaris::app {

struct WindowOptions {
  std::filesystem::path workspace_dir;
  // Quit once the page has answered through the bridge, printing the outcome
  // (the smoke test's switch).
  bool self_test = false;
};

// Creates and shows the window; closing it runs `on_exit` and ends the main loop.
GtkWidget* create_main_window(CommandContext* context, const WindowOptions& options,
                              void (*on_exit)(gpointer), gpointer exit_data);

}  // namespace loomaris::app
