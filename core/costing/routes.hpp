// The request area of costing: /cost-sheets. The two costing rows under
// /styles/{id} sit in the styles table of the season layer, which owns that
// prefix, and call the handlers here.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::costing {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::costing
