// The request area of marketing: /marketing (campaigns and channels) and
// /message-templates.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::marketing {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::marketing
