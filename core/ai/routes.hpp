// The request areas of AI generation: /jobs (the generation job queue),
// /models (the model library) and /bridge (the web-studio bridge). Queuing and
// stopping a job is a person's change and needs the signed-in user; the model
// download and the bridge run for the machine, not for a person.
#pragma once

#include <span>

#include "frame/route_rows.hpp"

namespace loomaris::ai {

std::span<const RouteArea> route_areas();

}  // namespace loomaris::ai
