// The request areas of the workspace: /settings (backups, restore, support
// bundle) and /updates.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::workspace {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::workspace
