// Composing a new packet from a frozen version of a style's pack: every check
// before any write, then the packet with its grid in one transaction, and
// its 'created' event after the commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "rfq/quantity_grid.hpp"

namespace loomaris::rfq {

struct NewRfqPacket {
  std::optional<int64_t> cost_sheet_id;
  std::optional<int64_t> quantity_total;
  std::optional<int64_t> actor_user_id;
  std::string packet_type;
  std::optional<std::string> currency;
  std::optional<std::string> terms;
  std::optional<std::string> notes;
  std::optional<std::string> response_due_date;
  std::optional<std::vector<QuantityInput>> quantities;
  int64_t version_id = 0;
};

// The new packet's id. Not found for "tech pack", "tech pack version", "cost
// sheet"; validation errors for the type, lifecycle, seal, sheet and grid.
int64_t create_rfq_packet(db::Connection& db, int64_t tech_pack_id, const NewRfqPacket& input);

// POST /tech-packs/{id}/rfq-packets — tech pack edit, actor optional — 400 invalid id, body,
// version_id, packet_type, quantities, working draft, lifecycle, seal, cost sheet, grid; 403
// actor; 404 user, tech pack, version, cost sheet.
ApiReply handle_post_tech_packs_rfq_packets(CoreState& core, std::string_view id_segment,
                                            const std::optional<Json>& body);

}  // namespace loomaris::rfq
