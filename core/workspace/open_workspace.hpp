// Opening a workspace folder: the steps of start-up that need no window, for
// the desktop program, the request driver and the tools (through
// api::open_workspace, which hands it every area's tables).
#pragma once

#include <filesystem>
#include <span>

#include "db/area_schema.hpp"
#include "frame/core_state.hpp"

namespace loomaris::workspace {

inline constexpr const char* kDatabaseFileName = "loomaris.db";

// Creates the folder when missing, opens (or creates) its database with foreign
// keys on, brings the schema up to date with the areas' tables in `schema`
// (api::schema_areas, which api::open_workspace passes) and builds the core
// state with the folder set. Throws CoreError when any of these fails.
CoreState open_workspace(const std::filesystem::path& folder,
                         std::span<const db::AreaSchema> schema);

}  // namespace loomaris::workspace
