// The requests that read and change users: listing, creating (the CEO
// bootstrap included), changing a role, enabling and disabling, and resetting
// a password. People are disabled, never deleted.
#pragma once

#include <optional>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::people {

// GET /users — no guard — no refusals.
ApiReply handle_get_users(CoreState& core);
// GET /users/{id} — no guard — 400 invalid id; 404 user.
ApiReply handle_get_users_item(CoreState& core, std::string_view id);
// POST /users — user_can(users, edit|create_pm) here; the first CEO needs no actor — 400 body,
// fields, password rule, role, no actor; 403 denied, CEO role; 404 actor; 409 CEO or name taken.
ApiReply handle_post_users(CoreState& core, std::optional<Json> body);
// PUT /users/{id} — user_can(users, edit|manage_pm) here — 400 invalid id, body, role, no actor;
// 403 target or role is CEO, disabled actor, denied; 404 user or actor.
ApiReply handle_put_users(CoreState& core, std::string_view id, std::optional<Json> body);
// Whether POST /users/{id}/disable or /users/{id}/enable was asked.
enum class AccountSwitch { Disable, Enable };
// POST /users/{id}/disable, /users/{id}/enable — user_can(users, edit|manage_pm) here — 400
// invalid id, no actor; 403 disabling the CEO, denied; 404 user or actor.
ApiReply handle_post_users_enable_or_disable(CoreState& core, std::string_view id,
                                             std::optional<Json> body, AccountSwitch change);
// POST /users/{id}/reset-password — own: current password if sign-in is on; else user_can(users,
// edit|manage_pm|edit_ceo) — 400 invalid id, body, password, no actor; 403 denied; 404 user, actor.
ApiReply handle_post_users_reset_password(CoreState& core, std::string_view id,
                                          std::optional<Json> body);

}  // namespace loomaris::people
