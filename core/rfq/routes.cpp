#include "rfq/routes.hpp"

#include "dispatch/message_threads.hpp"
#include "exports/rfq_packet_export.hpp"
#include "rfq/packet_edit.hpp"
#include "rfq/packet_send.hpp"
#include "rfq/packet_view.hpp"
#include "rfq/quotes.hpp"
#include "rfq/recipients.hpp"

namespace loomaris::rfq {

namespace {

using R = RouteRequest;

constexpr RouteRow kPackets[] = {
    {"GET", "rfq-packets/{}",
     [](CoreState& c, R& r) { return handle_get_rfq_packets(c, r.seg(1)); }},
    {"PUT", "rfq-packets/{}",
     [](CoreState& c, R& r) { return handle_put_rfq_packets(c, r.seg(1), r.take_body()); }},
    {"POST", "rfq-packets/{}/send", nullptr, handle_post_rfq_packets_send},
    {"POST", "rfq-packets/{}/exports/pdf",
     [](CoreState& c, R& r) {
       return exports::handle_post_rfq_packets_exports_pdf(c, r.seg(1), r.take_body());
     }},
    {"POST", "rfq-packets/{}/recipients",
     [](CoreState& c, R& r) {
       return handle_post_rfq_packets_recipients(c, r.seg(1), r.take_body());
     }},
    // A recipient's message thread lives on the maker's service: the lock is let go.
    {"GET", "rfq-packets/{}/recipients/{}/thread", nullptr,
     dispatch::handle_get_rfq_packets_recipients_thread},
    {"POST", "rfq-packets/{}/recipients/{}/thread", nullptr,
     dispatch::handle_post_rfq_packets_recipients_thread},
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

constexpr RouteArea kAreas[] = {
    {"rfq-packets", SignInRule::ActorRequired, kPackets},
    {"rfq-recipients", SignInRule::ActorRequired, kRecipients},
};

}  // namespace

std::span<const RouteArea> route_areas() {
  return kAreas;
}

}  // namespace loomaris::rfq
