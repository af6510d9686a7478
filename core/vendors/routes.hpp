// The request area of vendors: /vendors, the vendor list and records and
// their quality events.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::vendors {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::vendors
