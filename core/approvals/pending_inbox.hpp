// The approvals inbox: in one read, what waits for a decision — draft
// marketing copies and social posts with words, the social posts that have
// fallen due — and three counters pointing at the screens that hold the
// rest. It names no actor and weighs no permission: everyone gets the same
// reply; the decisions are the marketing and social areas' own routes.
#pragma once

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::approvals {

// GET /approvals/pending
ApiReply handle_get_approvals_pending(CoreState& core);

}  // namespace loomaris::approvals
