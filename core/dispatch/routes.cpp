#include "dispatch/routes.hpp"

#include "dispatch/outbox.hpp"

namespace loomaris::dispatch {

namespace {

using R = RouteRequest;

constexpr RouteRow kDispatch[] = {
    {"GET", "dispatch/outbox", [](CoreState& c, R&) { return handle_get_dispatch_outbox(c); }},
    {"POST", "dispatch/outbox/{}/abandon",
     [](CoreState& c, R& r) {
       return handle_post_dispatch_outbox_abandon(c, r.seg(2), r.take_body());
     }},
};

constexpr RouteArea kAreas[] = {
    {"dispatch", SignInRule::ActorRequired, kDispatch},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::dispatch
