// The request area of sales orders under /sales: one order's document, the
// order list, the figures, creating an order, its moves along the order book
// and its pay state, returns and the invoice. Sell-through under the same
// prefix is stock's.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::sales {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::sales
