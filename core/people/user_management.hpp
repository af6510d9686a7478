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

ApiReply handle_get_users(CoreState& core);
ApiReply handle_get_users_item(CoreState& core, std::string_view id);
ApiReply handle_post_users(CoreState& core, std::optional<Json> body);
ApiReply handle_put_users(CoreState& core, std::string_view id, std::optional<Json> body);
// Whether POST /users/{id}/disable or /users/{id}/enable was asked.
enum class AccountSwitch { Disable, Enable };
ApiReply handle_post_users_enable_or_disable(CoreState& core, std::string_view id,
                                             std::optional<Json> body, AccountSwitch change);
ApiReply handle_post_users_reset_password(CoreState& core, std::string_view id,
                                          std::optional<Json> body);

}  // namespace loomaris::people
