// Editing a draft cost sheet: its currency, its seven number inputs and its
// whole list of lines, each only when the body names it. Every check comes
// before the one transaction that writes, and every edit ends with the
// calculation, so the answered sheet carries fresh figures.
//
// A currency change runs the one-currency check against the source BOM: a
// sheet cannot be relabelled into a currency its material lines are not
// priced in (amounts are never converted).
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

// The line_code of the BOM line; a missing row is the database's no-row error.
std::string lookup_bom_line_code(db::Connection& db, int64_t bom_line_id);

// PUT /cost-sheets/{id} — costing edit, actor optional — 400 invalid id, body, invalid cost lines,
// a line rule, blank currency, a null direct overhead, a number beyond the money bound, BOM in
// another currency; 403 actor; 404 user, cost sheet; 409 not a draft, unknown vendor.
ApiReply handle_put_cost_sheets(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body);

}  // namespace loomaris::costing
