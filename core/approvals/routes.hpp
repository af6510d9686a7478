// The request area of the approvals inbox: GET /approvals/pending. The
// decision rows under /approvals belong to the marketing and social areas;
// the router merges areas that share a prefix.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::approvals {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::approvals
