// The request areas of AI generation: /models (the model library) and
// /bridge (the web-studio bridge). Neither needs a signed-in user: the model
// download and the bridge run for the machine, not for a person.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::ai {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::ai
