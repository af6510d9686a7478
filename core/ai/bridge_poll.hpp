// One poll of the web bridge: first every web-studio job whose local design
// job has ended is reported to the maker's service (the picture as a JPEG data
// URL, or an error message), then, when nothing is queued or running here,
// one new web job is claimed and queued as a local design job on the Varodi
// Vezi, its row in `bridge_jobs` marking the pair.
//
// The service is asked with the core lock let go: the lock is taken to read
// the open rows and their jobs, to record what the service accepted, and to
// queue a claimed job. Polls run one at a time, so two can never both claim.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/bridge_service.hpp"
#include "ai/jobs.hpp"
#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::ai {

// Always 200 but for a machine id that cannot be made: {claimed, completed}, with "note" or
// "error" when it stopped short, and the claimed web job.
// POST /bridge/poll — no guard — no refusals; a machine id that cannot be made.
ApiReply handle_post_bridge_poll(SharedCore& shared);

// A job of any kind is queued or running.
bool any_local_generation_active(const std::vector<Job>& jobs);

// The member when `settings` is an object and it is a JSON integer that fits
// 64 signed bits; `fallback` otherwise (20.0 included).
int64_t setting_u64_or(const Json& settings, std::string_view key, int64_t fallback);

// "{prompt}[, {instruction}][ | fabric: {fabric, gsm, composition}]".
std::string compose_bridge_prompt(const BridgeClaim& claim);

// What the web studio is told of a failed job, from the engine's error code
// and message in the job's result.
std::string bridge_error_message(const std::optional<Json>& result);

// "design-web-{safe id}-{YYYYMMDDHHMMSS}.png": the id's compact JSON text
// cut to its first 40 ASCII letters, digits and hyphens; `db_now` (the
// database's time as YYYY-MM-DDTHH:MM:SSZ) without its separators.
std::string bridge_output_file_name(const Json& web_job_id, std::string_view db_now);

// The payload of the local design job that runs a claim. Seed, steps,
// guidance and the canvas come from the claim's settings, each one that the
// job route's settings check would refuse replaced by its default (27, 15,
// 7.5, 768x512).
Json bridge_design_payload(const BridgeClaim& claim, std::string_view garment,
                           const std::string& output_path);

// Records the web job as error_pending with `message` and reports the message
// to the service; the row becomes completed once the service has accepted it.
// Never fails; takes the core lock itself around each write.
void report_bridge_error(SharedCore& shared, const BridgeLink& link, const Json& web_job_id,
                         const std::string& message);

}  // namespace loomaris::ai
