// The one permission decision: what a user may do, by module and action, from
// the user's flags and role alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/core_error.hpp"
#include "frame/core_state.hpp"
#include "people/user.hpp"

namespace loomaris::people {

// Pure; never fails. Unknown actions (any other spelling included) are a no.
bool user_can(const User& user, std::string_view module, std::string_view action);

// No id gives none; an unknown id throws not_found; a disabled user throws
// forbidden "a disabled user cannot perform actions" after its audit row.
std::optional<User> load_acting_user(db::Connection& db, std::optional<int64_t> actor_id);

// Writes the permission.denied row (its failure ignored) and returns the
// forbidden error for the caller to throw.
CoreError deny_with_audit(db::Connection& db, std::optional<int64_t> user_id,
                          const std::string& message);

// GET /users/me/can?actor=&module=&verb= — no guard — 400 a parameter missing, actor not an
// id; 404 user.
ApiReply handle_get_users_me_can(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::people
