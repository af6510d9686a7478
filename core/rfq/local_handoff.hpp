// The local hand-off of a packet to vendors outside the maker's directory:
// the exported PDF was handed over outside the system, so each recipient is
// sent at once, its fee and currency frozen, and the pack's revision log
// records it. Every recipient is checked before anything is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::rfq {

// The local hand-off of the listed recipients (distinct ids): not found for
// "RFQ packet", "RFQ recipient", "tech pack version"; validation refusals for
// a packet without its PDF and a recipient sent to, answered or failed.
void send_rfq_packet_local(db::Connection& db, int64_t packet_id,
                           const std::vector<int64_t>& recipient_ids, int64_t actor_id);

}  // namespace loomaris::rfq
