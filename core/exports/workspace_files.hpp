// The stored files an exported document reads: an asset's stored path is
// relative to the workspace folder (or absolute), and it is used only when it
// names a file inside that folder. A path from a document can therefore never
// make an export read a file elsewhere on the machine.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::exports {

// The file a stored path names: a relative path joined onto the workspace
// folder, an absolute one as it is, either kept only when its lexically
// normal form lies below the workspace folder; none otherwise.
std::optional<std::filesystem::path> workspace_file_of(const std::filesystem::path& workspace_dir,
                                                       std::string_view stored_path);

// The whole file, or none when it cannot be read (missing, a folder, no access).
std::optional<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace loomaris::exports
