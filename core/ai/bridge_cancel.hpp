// Cancels from the web studio, and what the web bridge is doing now. The
// cancel sync asks the maker's service which of this PC's open web jobs were
// cancelled on the web, stops their local jobs and closes their rows; the
// status tells the interface which web job, if any, is being generated here.
#pragma once

#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::ai {

// The service is asked with the core lock let go; a failed call is 200 with "error". A local
// job that was queued or running is cancelled and loses its output file; one that had
// already finished keeps its picture.
// POST /bridge/cancel-sync — no guard — no refusals; the database, a machine id that cannot be
// made.
ApiReply handle_post_bridge_cancel_sync(SharedCore& shared);

// GET /bridge/status — no guard — none: any failure is {"active": false}.
ApiReply handle_get_bridge_status(CoreState& core);

}  // namespace loomaris::ai
