// The one JSON picture of a packet that the interface works with: the packet
// record with its version label, style, grid with colourway names, recipients
// with their quotes and dispatch state, the linked cost sheet's headline
// figures and the event log. Building it re-checks the frozen version's seal,
// so a packet whose pack content was damaged cannot be shown at all. It only reads.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "rfq/records.hpp"

namespace loomaris::rfq {

// The view, or none when the packet does not exist. The seal check's errors
// (not found for "tech pack version", the fingerprint validation error).
std::optional<Json> build_rfq_packet_view(db::Connection& db, int64_t packet_id);

// The view as a reply with `status`; not found for "RFQ packet".
ApiReply reply_with_packet_view(db::Connection& db, int64_t packet_id, uint16_t status);

// The check the view makes, for the requests that write and then answer with
// it: they run it before their first write, so that a damaged pack refuses
// the request instead of answering 400 after the write.
void require_viewable_packet(db::Connection& db, const RfqPacket& packet);

// Whether a quote's currency differs from its packet's (ASCII letter case and
// surrounding white space aside); false when either is unknown.
bool quote_currency_mismatch(const std::optional<std::string>& quote_currency,
                             const std::optional<std::string>& packet_currency);

// GET /rfq-packets/{id} — no guard — 400 invalid id, seal; 404 RFQ packet, version.
ApiReply handle_get_rfq_packets(CoreState& core, std::string_view id_segment);
// GET /tech-packs/{id}/rfq-packets — no guard — 400 invalid id, a packet's seal; 404 tech pack.
ApiReply handle_get_tech_packs_rfq_packets(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::rfq
