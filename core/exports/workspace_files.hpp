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

// The whole file, or none when it cannot be read (missing, a folder, a
// link, no access).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

// The folder of the workspace that exported documents are written into.
inline constexpr std::string_view kExportsFolderName = "exports";

// The bytes of the exported PDF a stored path names: a file directly inside
// the workspace's exports folder (workspace_folder_file_of) that begins as a
// PDF ("%PDF-"). None for anything else, so that a crafted row naming the
// database, a safety copy in backups/ or any other file of the workspace
// never has it read as a document, and none when it cannot be read.
std::optional<std::string> read_exported_pdf(const std::filesystem::path& workspace,
                                             std::string_view stored_path);

}  // namespace loomaris::exports
