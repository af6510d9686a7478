#include "ai/routes.hpp"

#include "ai/bridge_cancel.hpp"
#include "ai/bridge_poll.hpp"
#include "ai/job_handlers.hpp"
#include "ai/model_download_route.hpp"
#include "ai/model_pack_status.hpp"

namespace loomaris::ai {

namespace {

using R = RouteRequest;

constexpr RouteRow kJobs[] = {
    {"GET", "jobs", [](CoreState& c, R&) { return handle_get_jobs(c); }},
    {"POST", "jobs", [](CoreState& c, R& r) { return handle_post_jobs(c, r.take_body()); }},
    {"GET", "jobs/{}", [](CoreState& c, R& r) { return handle_get_jobs_item(c, r.seg(1)); }},
    // Tells the maker's service of a stopped web-studio job, so the lock is let go.
    {"POST", "jobs/{}/cancel", nullptr,
     [](SharedCore& s, R& r) { return handle_post_jobs_cancel(s, r.seg(1)); }},
};

constexpr RouteRow kModels[] = {
    // The model library's status, whatever the query and body.
    {"GET", "models", [](CoreState& c, R&) { return ok_reply(model_pack_status(*c.models)); }},
    // Starts the download thread and answers at once; the body is ignored.
    {"POST", "models/download", [](CoreState& c, R&) { return handle_post_models_download(c); }},
};

// The poll and the cancel sync wait on the maker's service with the lock let
// go; their bodies are ignored.
constexpr RouteRow kBridge[] = {
    {"POST", "bridge/poll", nullptr, [](SharedCore& s, R&) { return handle_post_bridge_poll(s); }},
    {"POST", "bridge/cancel-sync", nullptr,
     [](SharedCore& s, R&) { return handle_post_bridge_cancel_sync(s); }},
    {"GET", "bridge/status", [](CoreState& c, R&) { return handle_get_bridge_status(c); }},
};

constexpr RouteArea kAreas[] = {
    {"jobs", SignInRule::ActorRequired, kJobs},
    {"models", SignInRule::NoActorNeeded, kModels},
    {"bridge", SignInRule::NoActorNeeded, kBridge},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::ai
