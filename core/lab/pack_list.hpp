// The list of the workspace's packs: one row per pack with its style, status,
// lock, working version and the counts of its readiness findings, newest
// change first. It can be narrowed to a season, a status, and a search text
// on the style's name or code.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// GET /tech-packs?season=&status=&q= — no guard — 400 "invalid season filter: {}".
ApiReply handle_get_tech_packs(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::lab
