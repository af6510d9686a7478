// The costing digest of a style for the interface: its target price, the
// latest approved sheet's key figures and the counts of its sheets, drafts
// and stale drafts. Reads only.
#pragma once

#include <string_view>

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::costing {

// GET /styles/{id}/cost-summary — no guard — 400 invalid id; 404 style.
ApiReply handle_get_styles_cost_summary(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::costing
