// Opening a workspace folder with every area's tables: what the hosts, the
// tools and the tests call (workspace::open_workspace takes the schema table,
// since the workspace area sees no other area's tables).
#pragma once

#include <filesystem>

#include "frame/core_state.hpp"

namespace loomaris::api {

// workspace::open_workspace with schema_areas(). Throws CoreError.
CoreState open_workspace(const std::filesystem::path& folder);

}  // namespace loomaris::api
