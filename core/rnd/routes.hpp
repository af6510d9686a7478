// The request area of the research and development lab: /rnd.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::rnd {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::rnd
