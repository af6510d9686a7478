// The request areas of quotation packets: /rfq-packets and /rfq-recipients.
// The two packet rows under /tech-packs/{id} sit in the tech pack table of
// lab/, which owns that prefix, and call the handlers here.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::rfq {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::rfq
