// Workspace sign-in: the setting, the single session row, signing in and out,
// and changing one's own password.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "people/user.hpp"

namespace loomaris::people {

struct WorkspaceSession {
  User user;
  std::string token;  // 64 lowercase hex digits; handed out once, never compared
  std::string created_at;
};

// On exactly when app_settings "session.enabled" holds "1".
bool read_sign_in_setting(db::Connection& db);

// The session with its user, or none. A session whose user is gone or disabled
// is ended here.
std::optional<WorkspaceSession> load_session_user(db::Connection& db);

// Checks the credentials and writes the session and its audit rows.
WorkspaceSession sign_in(db::Connection& db, std::string_view username, std::string_view password);

// The password the user signed in with, from the body's `current_password`,
// verified like a sign-in; a wrong one is refused through deny_with_audit.
void require_current_password(db::Connection& db, const User& user, const Json& body);

ApiReply handle_post_session_login(CoreState& core, std::optional<Json> body);
ApiReply handle_post_session_logout(CoreState& core);
// Whether POST /session/enable or /session/disable was asked.
enum class SignInSwitch { TurnOff, TurnOn };
ApiReply handle_post_session_enable_or_disable(CoreState& core, std::optional<Json> body,
                                               SignInSwitch change);
ApiReply handle_post_session_change_password(CoreState& core, std::optional<Json> body);
ApiReply handle_get_session_me(CoreState& core);

}  // namespace loomaris::people
