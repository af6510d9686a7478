// The path commands the interface may call: well-known folders and lexical
// path operations.
#pragma once

#include <string>

#include "commands/commands.hpp"

namespace loomaris::app {

// `name` is one of the path commands ("plugin:path|join", ...).
CommandResult run_path_command(CommandContext& context, const std::string& name, const Json& args);

}  // namespace loomaris::app
