// The request area of marketing: /marketing (campaigns, channels, copies and
// their AI drafts), /message-templates, and the inbox's decision on a copy
// under /approvals.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::marketing {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::marketing
