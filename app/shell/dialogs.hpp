// The native open and save dialogs that the page may ask for.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "commands/commands.hpp"

namespace loomaris::app {

// Shows the dialog for `name` (plugin:dialog|open or plugin:dialog|save) and
// calls `done` on the main loop with the chosen path(s) or null when cancelled.
void run_dialog_command(GtkWindow* parent, const std::string& name, const Json& args,
                        std::function<void(CommandResult)> done);

}  // namespace loomaris::app
