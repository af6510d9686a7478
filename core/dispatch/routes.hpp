// The request area of the dispatch outbox: /dispatch.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::dispatch {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::dispatch
