// The cost sheet reads, the making of a sheet and its recalculation. Making
// and recalculating run their writes in one transaction: regenerate the
// material lines from the source version, store the BOM hash, calculate.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::costing {

// GET /cost-sheets/{id} — no guard — 400 invalid id; 404 cost sheet.
ApiReply handle_get_cost_sheets(CoreState& core, std::string_view id_segment);
// GET /styles/{id}/cost-sheets — no guard — 400 invalid id; 404 style.
ApiReply handle_get_styles_cost_sheets(CoreState& core, std::string_view id_segment);
// POST /styles/{id}/cost-sheets — costing edit, actor optional — 400 invalid id, body, currency,
// version or pack of another style, BOM in another currency, a figure beyond the money bound;
// 403 actor; 404 user, style, version, pack.
ApiReply handle_post_styles_cost_sheets(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body);
// POST /cost-sheets/{id}/calculate — costing edit, actor optional — 400 invalid id, BOM in
// another currency, a figure beyond the money bound; 403 actor; 404 user, cost sheet; 409 not a
// draft.
ApiReply handle_post_cost_sheets_calculate(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body);

}  // namespace loomaris::costing
