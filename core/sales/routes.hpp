// The request area of sales orders under /sales: one order's document, the
// order list, the figures, creating an order, its moves along the order book
// and its pay state, returns, the invoice and sell-through.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::sales {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::sales
