/*
 * Maps the method and path pattern of quotation requests to the handlers that serve them. Rows are
 * grouped by first path segment, each group becomes an area with its sign-in rule, and route_areas
 * hands the areas to the caller. The lambdas hold no state: they pass on the core state, the id
 * segment and, for writes, the body.
 */
#include "rfq/routes.hpp"

#include "rfq/packet_create.hpp"
#include "rfq/packet_edit.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/quotes.hpp"
#include "rfq/recipients.hpp"

namespace loomaris::rfq {

namespace {

using R = RouteRequest;

// Segments count from zero: in rfq-packets/{}/recipients, seg(1) is the id that stands in the
// braces.
constexpr RouteRow kPackets[] = {
    {"GET", "rfq-packets/{}",
     [](CoreState& c, R& r) { return handle_get_rfq_packets(c, r.seg(1)); }},
    {"PUT", "rfq-packets/{}",
     [](CoreState& c, R& r) { return handle_put_rfq_packets(c, r.seg(1), r.take_body()); }},
    {"POST", "rfq-packets/{}/recipients",
     [](CoreState& c, R& r) {
       return handle_post_rfq_packets_recipients(c, r.seg(1), r.take_body());
     }},
};

constexpr RouteRow kRecipients[] = {
    {"POST", "rfq-recipients/{}/status",
     [](CoreState& c, R& r) {
       return handle_post_rfq_recipients_status(c, r.seg(1), r.take_body());
     }},
    {"POST", "rfq-recipients/{}/quotes",
     [](CoreState& c, R& r) {
       return handle_post_rfq_recipients_quotes(c, r.seg(1), r.take_body());
     }},
};

// A pack's packets: composing one from a frozen version, and the list.
constexpr RouteRow kTechPacks[] = {
    {"POST", "tech-packs/{}/rfq-packets",
     [](CoreState& c, R& r) {
       return handle_post_tech_packs_rfq_packets(c, r.seg(1), r.take_body());
     }},
    {"GET", "tech-packs/{}/rfq-packets",
     [](CoreState& c, R& r) { return handle_get_tech_packs_rfq_packets(c, r.seg(1)); }},
};

constexpr RouteArea kAreas[] = {
    {"rfq-packets", SignInRule::ActorRequired, kPackets},
    {"rfq-recipients", SignInRule::ActorRequired, kRecipients},
    {"tech-packs", SignInRule::ActorRequired, kTechPacks},
};

}  // namespace

// The span points at a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::rfq
