// The requests that read and change users: listing, creating (the CEO
// bootstrap included), changing a role, enabling and disabling, and resetting
// a password. People are disabled, never deleted.
#pragma once

#include <optional>
#include <string_view>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

namespace loomaris::people {

api::ApiReply handle_get_users(api::CoreState& core);
api::ApiReply handle_get_users_item(api::CoreState& core, std::string_view id);
api::ApiReply handle_post_users(api::CoreState& core, std::optional<Json> body);
api::ApiReply handle_put_users(api::CoreState& core, std::string_view id, std::optional<Json> body);
api::ApiReply handle_post_users_enable_or_disable(api::CoreState& core, std::string_view id,
                                                  std::optional<Json> body, bool disabled);
api::ApiReply handle_post_users_reset_password(api::CoreState& core, std::string_view id,
                                               std::optional<Json> body);

}  // namespace loomaris::people
