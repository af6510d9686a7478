// The opening of a lab change whose body carries nothing but its actor (a
// carry, a delete): the module switch, then the R&D edit guard.
#pragma once

#include <cstdint>
#include <optional>

#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

// The actor, once the lab is switched on and the actor may edit it (none passes).
std::optional<int64_t> open_actor_only_change(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::rnd
