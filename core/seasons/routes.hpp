// The request areas of the season layer: /seasons, /styles, /categories,
// /planner, /size-charts and /studio.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::seasons {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::seasons
