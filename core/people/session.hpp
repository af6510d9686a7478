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

// The sign-in setting (settings::kSignInEnabled): on exactly when it holds "1".
bool read_sign_in_setting(db::Connection& db);

// The session with its user, or none. A session whose user is gone or disabled
// is none, decided from what is read. Its row is ended here when the write
// lock can be had: always in a write transaction, and inside
// db::without_waiting (where a read calls this) only when the lock is free at
// once; under another program's lock the row is left for a later write turn.
std::optional<WorkspaceSession> load_session_user(db::Connection& db);

// Checks the credentials and writes the session and its audit rows.
WorkspaceSession sign_in(db::Connection& db, std::string_view username, std::string_view password);

// The password the user signed in with, from the body's `current_password`,
// verified like a sign-in; a wrong one is refused through deny_with_audit.
void require_current_password(db::Connection& db, const User& user, const Json& body);

// POST /session/login — no guard — 400 body, username, password; 409 sign-in off; 401 wrong
// username or password; 403 account disabled.
ApiReply handle_post_session_login(CoreState& core, std::optional<Json> body);
// POST /session/logout — no guard — no refusals.
ApiReply handle_post_session_logout(CoreState& core);
// Whether POST /session/enable or /session/disable was asked.
enum class SignInSwitch { TurnOff, TurnOn };
// POST /session/enable, /session/disable — the CEO only, checked here — 401 signed out with
// sign-in on; 403 not the CEO or another actor; 400 no actor; 404 user.
ApiReply handle_post_session_enable_or_disable(CoreState& core, std::optional<Json> body,
                                               SignInSwitch change);
// POST /session/change-password — the signed-in user, checked here — 401 signed out; 400 body,
// new_password, password rule, current_password; 403 disabled, wrong current password; 404 user.
ApiReply handle_post_session_change_password(CoreState& core, std::optional<Json> body);
// GET /session/me — no guard — no refusals.
ApiReply handle_get_session_me(CoreState& core);

}  // namespace loomaris::people
