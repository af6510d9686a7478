// The stored files an exported document reads: an asset's stored path is
// relative to the workspace folder (older rows: absolute), and it is used only
// when it names a file inside that folder. A path from a document can
// therefore never make an export read a file elsewhere on the machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/workspace_folder.hpp"

namespace loomaris::exports {

// The file a stored path names in the current workspace (base/workspace_folder.hpp).
using loomaris::workspace_file_of;

// The whole file, or none when it cannot be read (missing, a folder, no access).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace loomaris::exports
