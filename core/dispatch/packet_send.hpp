// Sending a packet to chosen recipients. A vendor of the maker's directory
// gets a dispatch: its recipient is queued in the outbox, which the outbox
// sender delivers. Every other vendor gets the packet's local hand-off.
//
// Every recipient is checked before anything is written, and each recipient
// counts once however often the request names it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "frame/route_rows.hpp"

namespace loomaris::dispatch {

// What the checked and written part of a send leaves for the rest of it.
struct SendOutcome {
  int64_t packet_id = 0;
  bool dispatched = false;  // at least one service recipient was queued or is pending
};

// Everything of a send that runs under the core lock: the guard, the checks,
// the local hand-offs and the queueing.
SendOutcome send_rfq_packet_checked(CoreState& core, std::string_view id_segment,
                                    const std::optional<Json>& body);

// POST /rfq-packets/{id}/send — RFQ send guard, actor required — 400 invalid id, actor, no
// recipient, dispatch refusals, no PDF, recipient already sent, seal; 403 actor; 404 user, RFQ
// packet, RFQ recipient, vendor, version. Shared: the outbox sender calls the service.
ApiReply handle_post_rfq_packets_send(SharedCore& shared, RouteRequest& request);

}  // namespace loomaris::dispatch
