// The request area of stock: /stock (the list, an item's ledger, goods
// received and adjustments).
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::stock {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::stock
