#include "ai/routes.hpp"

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
    {"POST", "jobs/{}/cancel",
     [](CoreState& c, R& r) { return handle_post_jobs_cancel(c, r.seg(1)); }},
};

constexpr RouteRow kModels[] = {
    // The model library's status, whatever the query and body.
    {"GET", "models", [](CoreState& c, R&) { return ok_reply(model_pack_status(*c.models)); }},
    // Starts the download thread and answers at once; the body is ignored.
    {"POST", "models/download", [](CoreState& c, R&) { return handle_post_models_download(c); }},
};

constexpr RouteArea kAreas[] = {
    {"jobs", SignInRule::ActorRequired, kJobs},
    {"models", SignInRule::NoActorNeeded, kModels},
    // The bridge's routes come with the web-studio bridge; the area already
    // tells the gate that its changes need nobody signed in.
    {"bridge", SignInRule::NoActorNeeded, {}},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::ai
