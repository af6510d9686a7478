// Editing a packet while it is still a draft in the vendors' eyes: its type,
// cost sheet link, commercial texts and grid. Every rule of composing is
// applied again, the packet hash is taken anew, and the writes run in one
// transaction. An edit changes what an exported PDF or a queued payload
// shows, so it clears the PDF link (the roll-up then steps a 'ready' packet
// back) and is refused while a dispatch through the service is pending.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "rfq/records.hpp"

namespace loomaris::rfq {

// Invalid transitions: a packet 'sent', 'closed' or 'cancelled'; one with a
// sent-like recipient.
void check_rfq_packet_editable(db::Connection& db, const RfqPacket& packet);

// PUT /rfq-packets/{id} — tech pack edit, actor optional — 400 invalid id, body, quantities,
// type, lifecycle, cost sheet, seal, grid; 403 actor; 404 user, RFQ packet, version, cost sheet;
// 409 not editable, dispatch pending.
ApiReply handle_put_rfq_packets(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body);

}  // namespace loomaris::rfq
