// Moving an open production order to another frozen version of its pack:
// each quantity row follows its colourway to the colourway of the same name
// in the target version, and every size must be in the target's size set.
// All or nothing: either every row can follow and the order moves with its
// rows in one transaction, or nothing changes and the refusal lists every
// obstacle. Quantities, totals, price, milestones and status stay.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "production/records.hpp"

namespace loomaris::production {

// A quantity row and the target colourway it moves to.
using ColourwayRemap = std::vector<std::pair<int64_t, int64_t>>;

struct VersionMovePlan {
  ColourwayRemap remap;
  std::vector<std::string> problems;  // in the order they are found
};

// What moving `rows` from the current snapshot to the target snapshot
// (labelled `target_label`) takes: rows without a colourway keep none.
VersionMovePlan plan_version_move(const Json& current_snapshot, const Json& target_snapshot,
                                  std::string_view target_label,
                                  const std::vector<ProductionQuantity>& rows);

// POST /production/orders/{id}/version — production module; an actor who
// may approve production — 400 id, body, version_id, actor, target, problems;
// 403; 404 order, user, version; 409 completed or cancelled; 200 with the
// detail view. Audited after the commit.
ApiReply handle_post_production_orders_version(CoreState& core, std::string_view id_segment,
                                               const std::optional<Json>& body);

}  // namespace loomaris::production
