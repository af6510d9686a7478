/*
 * Opens the workspace with every area's schema first, then settles the board files, which needs
 * the opened core.
 */
#include "api/open_workspace.hpp"

#include "api/schema_table.hpp"
#include "seasons/board_files.hpp"
#include "workspace/open_workspace.hpp"

namespace loomaris::api {

CoreState open_workspace(const std::filesystem::path& folder) {
  CoreState core = workspace::open_workspace(folder, schema_areas());
  seasons::settle_board_files(core);
  return core;
}

}  // namespace loomaris::api
