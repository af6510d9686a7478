// Deciding on a copy: approving it (by its approve route or from the
// approvals inbox) and the inbox's sending back to draft. Both decisions take
// marketing approval rights, and a posted copy is final for both: the record
// of what went out keeps the approval it went out under.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "marketing/records.hpp"
#include "people/user.hpp"

namespace loomaris::marketing {

// Refusals in this order: validation "there is no copy text to approve yet —
// write or generate the copy first" (blank by Unicode White_Space); conflict
// "this copy is already marked posted"; conflict "this copy is already
// approved". Then the approval and the `marketing.copy.approve` audit row.
void approve_marketing_copy(db::Connection& db, const MarketingCopy& copy,
                            const people::User& approver);

enum class CopyDecision { Approve, Reject };

// The inbox decision on copy `copy_id`; answers the copy's view read afresh.
// Refusals: those of check_marketing_approve; not found for "marketing copy";
// for an approval, the words it names (`shown`) not the copy's
// (ai/shown_words.hpp), then approve's refusals; for a reject, conflict "this
// copy is already marked posted"; not found for the copy's campaign or channel.
Json decide_marketing_copy(db::Connection& db, int64_t copy_id, CopyDecision decision,
                           const std::optional<std::string>& shown,
                           std::optional<int64_t> actor_id);

// POST /approvals/marketing/{id} — marketing approve guard — 400 invalid id, body, decision,
// an approval's `text` not a string, no actor, no text; 403; 404 user, copy; 409 other words,
// approved, posted.
ApiReply handle_post_approvals_marketing(CoreState& core, std::string_view id_segment,
                                         const std::optional<Json>& body);

}  // namespace loomaris::marketing
