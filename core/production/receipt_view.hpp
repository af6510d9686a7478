// The stock receipt of a completed order as the production views show it:
// what was ordered against what was received, per colourway and size.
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
#include "production/records.hpp"

namespace loomaris::production {

// The snapshot's colourway names: objects with an integer id and a text name,
// a later id replacing an earlier one.
ColourwayNames snapshot_colourway_names(const Json& snapshot);

// The snapshot's names, then tech_pack_colourways for a row's colourway it
// lacks. Not found for the tech pack version.
ColourwayNames load_order_colourway_names(db::Connection& db, const ProductionOrder& order,
                                          const std::vector<ProductionQuantity>& rows);
// The row's colourway name; the empty text when it names none or an unknown one.
std::string colourway_name_of(const ProductionQuantity& row, const ColourwayNames& names);

// The receipt view of the order; none when it has no stock receipt.
std::optional<Json> build_production_receipt_view(db::Connection& db, int64_t order_id);

// GET /production/orders/{id}/receipt — no guard — 400 id; 404 no receipt
// (an id that names no order too); 200 {receipt}.
ApiReply handle_get_production_orders_receipt(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::production
