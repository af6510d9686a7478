// The request areas of people: /users, /session, /team, /meta and /modules.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::people {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::people
