// The request area of the social calendar under /social (the calendar, custom
// days, the post workflow and generation) and the inbox's decision on a post
// under /approvals.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::social {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::social
