#include "dispatch/routes.hpp"

#include "dispatch/outbox.hpp"
#include "dispatch/outbox_sender.hpp"

namespace loomaris::dispatch {

namespace {

using R = RouteRequest;

constexpr RouteRow kDispatch[] = {
    {"GET", "dispatch/outbox", [](CoreState& c, R&) { return handle_get_dispatch_outbox(c); }},
    {"POST", "dispatch/outbox/{}/abandon",
     [](CoreState& c, R& r) {
       return handle_post_dispatch_outbox_abandon(c, r.seg(2), r.take_body());
     }},
    // Runs the outbox sender, which calls the maker's service: the lock is let go.
    {"POST", "dispatch/sync", nullptr,
     [](SharedCore& s, R&) { return handle_post_dispatch_sync(s); }},
};

constexpr RouteArea kAreas[] = {
    {"dispatch", SignInRule::ActorRequired, kDispatch},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::dispatch
