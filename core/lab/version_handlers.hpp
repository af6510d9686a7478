// The read routes of a pack's versions. Neither creates a version: a pack
// without versions lists none.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// GET /tech-packs/{id}/versions — no guard — 400 invalid id; 404 tech pack.
ApiReply handle_get_tech_packs_versions(CoreState& core, std::string_view id_segment);
// GET /tech-packs/{id}/versions/{vid} — no guard — 400 invalid id; 404 no such version of the pack.
ApiReply handle_get_tech_packs_versions_by_id(CoreState& core, std::string_view id_segment,
                                              std::string_view version_segment);

}  // namespace loomaris::lab
