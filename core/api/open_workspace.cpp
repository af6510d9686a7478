#include "api/open_workspace.hpp"

#include "api/schema_table.hpp"
#include "workspace/open_workspace.hpp"

namespace loomaris::api {

CoreState open_workspace(const std::filesystem::path& folder) {
  return workspace::open_workspace(folder, schema_areas());
}

}  // namespace loomaris::api
