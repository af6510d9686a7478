// The request area of production: /production.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::production {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::production
