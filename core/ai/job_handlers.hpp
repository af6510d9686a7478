// The /jobs routes: the interface queues a generation job, lists the jobs,
// follows one until it is finished and stops one.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::ai {

// POST /jobs — no guard — 400 body, kind, core, invalid_settings, output_path, unknown_core.
ApiReply handle_post_jobs(CoreState& core, const std::optional<Json>& body);
// GET /jobs — no guard — no refusals.
ApiReply handle_get_jobs(CoreState& core);
// GET /jobs/{id} — no guard — 400 invalid id; 404 job.
ApiReply handle_get_jobs_item(CoreState& core, std::string_view id_segment);
// A web-studio job stopped here is reported to the maker's service with the lock let go.
// POST /jobs/{id}/cancel — no guard — 400 invalid id; 404 job.
ApiReply handle_post_jobs_cancel(SharedCore& shared, std::string_view id_segment);

}  // namespace loomaris::ai
