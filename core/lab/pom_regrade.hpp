// The regrade preview of one point of measure of the working version: evenly
// graded values for every size of the pack's size set from a base value and
// a grade step, answered and never stored. The base size is the one the body
// names (the base the screen shows for the row, saved or not), else the POM's own.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// POST /tech-packs/{id}/poms/regrade — no guard — 400 invalid id, body, code, a base or grade
// text that is no number (a fraction such as "1/2" reads as its number), or nothing to grade
// from; 404 tech pack.
ApiReply handle_post_tech_packs_poms_regrade(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body);

}  // namespace loomaris::lab
