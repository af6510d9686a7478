// The route of the exported files' own area: GET /exports/{id}. The pack's
// export routes (/tech-packs/{id}/exports...) stand in the tech-packs area.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::exports {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::exports
