// The commands that hand files and links to the operating system.
#pragma once

#include <string>

#include "commands/commands.hpp"

namespace loomaris::app {

CommandResult copy_export_file(CommandContext& context, const std::string& source_path,
                               const std::string& dest_path);
CommandResult open_export_file(CommandContext& context, const std::string& path);
CommandResult open_external_url(CommandContext& context, const std::string& url);

}  // namespace loomaris::app
