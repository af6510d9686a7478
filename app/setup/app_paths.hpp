// Where the program keeps its workspace: $XDG_DATA_HOME (default
// ~/.local/share) joined with the application identifier.
#pragma once

#include <filesystem>

namespace loomaris::app {

inline constexpr const char* kAppIdentifier = "com.brenholt.loomaris";
inline constexpr const char* kProductName = "Loomaris";

// Throws std::runtime_error when neither XDG_DATA_HOME (absolute) nor HOME is set.
std::filesystem::path resolve_workspace_dir();

}  // namespace loomaris::app
