#include "dispatch/routes.hpp"

#include "dispatch/message_threads.hpp"
#include "dispatch/outbox.hpp"
#include "dispatch/outbox_sender.hpp"
#include "dispatch/packet_send.hpp"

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

// Sending a packet, and a recipient's message thread on the maker's service:
// each calls the service, so the lock is let go.
constexpr RouteRow kPackets[] = {
    {"POST", "rfq-packets/{}/send", nullptr, handle_post_rfq_packets_send},
    {"GET", "rfq-packets/{}/recipients/{}/thread", nullptr,
     handle_get_rfq_packets_recipients_thread},
    {"POST", "rfq-packets/{}/recipients/{}/thread", nullptr,
     handle_post_rfq_packets_recipients_thread},
};

constexpr RouteArea kAreas[] = {
    {"dispatch", SignInRule::ActorRequired, kDispatch},
    {"rfq-packets", SignInRule::ActorRequired, kPackets},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::dispatch
