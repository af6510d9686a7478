// Approving a cost sheet: the CEO's or the Project Manager's act. A style has
// at most one approved sheet, so approving one supersedes the style's other
// approved sheets in the same transaction. The approved sheet records the
// style's target price as it stood before the approval, and the approver may
// make the sheet's suggested price the style's new target price (audited).
// Neither price crosses when the sheet's currency is not the workspace's: the
// copy is skipped and the reply says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::costing {

// Approves the draft; every check comes before the one transaction that
// writes. Not found for "cost sheet" or "style"; invalid transition for a
// sheet that is no draft; validation for a stale sheet, or for the flag
// without a suggested price. Answers the note on a target price left
// uncopied because of the currencies, none when nothing was skipped.
std::optional<std::string> approve_cost_sheet(db::Connection& db, int64_t sheet_id,
                                              int64_t actor_id, bool update_style_target_price);

// POST /cost-sheets/{id}/approve — costing approve, actor required — 400 invalid id, actor
// missing, stale sheet, no suggested price for the flag; 403 actor; 404 user, cost sheet, style;
// 409 not a draft.
ApiReply handle_post_cost_sheets_approve(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::costing
