// How production orders are shown: the order summary of the list, the detail
// view that every request changing one order answers with, and the two GET
// requests. The views write nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "lab/packs.hpp"
#include "production/records.hpp"

namespace loomaris::production {

// The order summary: the order object with its origin, vendor, style and
// progress, read in one query with the order. The detail view: the summary
// with quantities, milestones, checks, versions, pack facts, the quotation it
// came from and its stock receipt; none when no order has the id.
std::optional<Json> production_order_detail_to_json(db::Connection& db, int64_t id);
// The detail view with `status`. Not found for "production order".
ApiReply respond_with_production_order(CoreState& core, int64_t id, uint16_t status);

// A frozen version of the pack with its sealed snapshot. Not found for "tech pack version".
lab::VersionWithSnapshot require_version_with_snapshot(db::Connection& db, int64_t pack_id,
                                                       int64_t version_id);

// True when the order's recipient rides a service job (dispatch keeps its sync row).
bool is_service_linked(db::Connection& db, std::optional<int64_t> rfq_recipient_id);

// GET /production/orders — no guard — 400 for a filter id that does not read;
// the summaries, newest first.
ApiReply handle_get_production_orders(CoreState& core, std::string_view raw_query);
// GET /production/orders/{id} — no guard — 400 id; 404 order, its version.
ApiReply handle_get_production_orders_item(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::production
