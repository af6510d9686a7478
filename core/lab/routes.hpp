// The request areas of the tech pack store: /tech-packs.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::lab {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::lab
