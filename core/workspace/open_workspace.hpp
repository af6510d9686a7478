// Opening a workspace folder: the steps of start-up that need no window, shared
// by the desktop program and the request driver.
#pragma once

#include <filesystem>

#include "frame/core_state.hpp"

namespace loomaris::workspace {

inline constexpr const char* kDatabaseFileName = "loomaris.db";

// Creates the folder when missing, opens (or creates) its database with foreign
// keys on, brings the schema up to date and builds the core state with the
// folder set. Throws CoreError when any of these fails.
CoreState open_workspace(const std::filesystem::path& folder);

}  // namespace loomaris::workspace
