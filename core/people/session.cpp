/*
 * Runs workspace sign-in around one stored row that names the signed-in user. Signing in checks
 * the credentials and writes that row, load_session_user turns it back into a live user for the
 * other handlers, and signing out or switching sign-in off deletes it. A stored session counts
 * only while its user exists and is enabled, so callers go through load_session_user instead of
 * reading the row. Whether sign-in is required is a separate setting, which the CEO changes here.
 */
#include "people/session.hpp"

#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "frame/settings.hpp"
#include "people/audit.hpp"
#include "people/passwords.hpp"
#include "people/permissions.hpp"
#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

// Shared by the unknown username and the wrong password, so the reply is the same for both; the
// audit rows tell them apart.
const char* const kWrongCredentials = "wrong username or password";

// Deleting when there is no row is not an error, so callers need not check first.
void end_session(db::Connection& db) {
  db.execute("DELETE FROM workspace_session WHERE id = 1");
}

}  // namespace

bool read_sign_in_setting(db::Connection& db) {
  return settings::read_flag(db, settings::kSignInEnabled);
}

std::optional<WorkspaceSession> load_session_user(db::Connection& db) {
  db::Statement st =
      db.cached("SELECT user_id, token, created_at FROM workspace_session WHERE id = 1");
  if (!st.step()) return std::nullopt;
  // The columns are copied out while the statement still stands on its row; after the reset they
  // can no longer be read.
  int64_t user_id = st.get_int64(0);
  std::string token = st.get_text(1);
  std::string created_at = st.get_text(2);
  // Ends the read before the user lookup and before end_session may delete the same row.
  st.reset();
  auto user = get_user(db, user_id);
  if (!user || user->disabled) {
    // Decided from what is read: under another program's lock the row's end
    // waits for a later write turn rather than holding this answer up.
    db::keep_if_free(db, [&] { end_session(db); });
    return std::nullopt;
  }
  return WorkspaceSession{std::move(*user), std::move(token), std::move(created_at)};
}

// A password change calls this only when the account has no temporary password pending.
void require_current_password(db::Connection& db, const User& user, const Json& body) {
  std::string current = require_text_field(body, "current_password");
  if (!verify_password(user.password_hash, current)) {
    throw deny_with_audit(db, user.id,
                          "the current password is wrong — enter the password you signed in "
                          "with to set a new one");
  }
}

WorkspaceSession sign_in(db::Connection& db, std::string_view username, std::string_view password) {
  // The lookup uses the trimmed name, so " anna " finds "anna", while the audit row for an unknown
  // name keeps the text as it was sent.
  auto user = get_user_by_username(db, text::trim_unicode_ws(username));
  if (!user) {
    // There is no user to point at, so the row is written with no user id and the name goes into
    // the detail.
    insert_audit_log_text_opt(db, std::nullopt, "session.login_failed",
                              "sign-in failed for unknown username " + std::string(username));
    throw CoreError::unauthorized(kWrongCredentials);
  }
  if (user->disabled) {
    insert_audit_log_text(db, user->id, "session.login_failed",
                          "sign-in refused: " + user->username + " is disabled");
    throw CoreError::forbidden(
        "this account is disabled — ask the CEO to re-enable it before signing in");
  }
  if (!verify_password(user->password_hash, password)) {
    insert_audit_log_text(db, user->id, "session.login_failed",
                          "sign-in failed for " + user->username + " (wrong password)");
    throw CoreError::unauthorized(kWrongCredentials);
  }
  // 32 random bytes become 64 hex digits, two for each byte.
  auto bytes = random_bytes(32);
  std::string token = hex_lower(bytes.data(), bytes.size());
  // A second sign-in takes over the row with id 1, so the earlier user is no longer the signed-in
  // one. created_at is set by hand in the update because the column default applies to inserts
  // only.
  db.execute(
      "INSERT INTO workspace_session (id, user_id, token) VALUES (1, ?1, ?2) "
      "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id, token = excluded.token, "
      "created_at = datetime('now')",
      user->id, token);
  insert_audit_log_text(db, user->id, "session.login", user->username + " signed in");
  // Read back so that the result carries the created_at the database filled in.
  auto session = load_session_user(db);
  if (!session) throw CoreError::validation("session vanished after sign-in");
  return std::move(*session);
}

// The body is read before the setting, so a missing field is reported even while sign-in is off.
ApiReply handle_post_session_login(CoreState& core, std::optional<Json> body) {
  const Json& object = require_body_object(body);
  std::string username = require_text_field(object, "username");
  std::string password = require_text_field(object, "password");
  if (!read_sign_in_setting(core.db)) {
    throw CoreError::refusal(
        CoreErrorKind::Conflict,
        "sign-in is not enabled on this workspace — the CEO can turn it on in Settings");
  }
  WorkspaceSession session = sign_in(core.db, username, password);
  Json out = Json::object();
  out["user"] = user_to_json(session.user);
  out["token"] = session.token;
  out["must_change"] = session.user.must_change;
  return ok_reply(std::move(out));
}

// Signing out with nobody signed in still succeeds, and in that case writes no audit row.
ApiReply handle_post_session_logout(CoreState& core) {
  if (auto session = load_session_user(core.db)) {
    insert_audit_log_text(core.db, session->user.id, "session.logout",
                          session->user.username + " signed out");
  }
  // Runs even when no session was loaded, because load_session_user can report none while a stale
  // row is still stored.
  end_session(core.db);
  Json out = Json::object();
  out["signed_out"] = true;
  return ok_reply(std::move(out));
}

// Settles who is acting before anything is written. A live session decides it; without one, the
// body's actor_id is used, but only while sign-in is off. With sign-in off and nobody signed in, a
// body naming the CEO's id can turn it on; once it is on, the same body without a session is
// refused.
ApiReply handle_post_session_enable_or_disable(CoreState& core, std::optional<Json> body,
                                               SignInSwitch change) {
  const bool turn_on = change == SignInSwitch::TurnOn;
  std::optional<int64_t> named = actor_id_of(body);
  User actor;
  if (auto session = load_session_user(core.db)) {
    // Leaving actor_id out, or sending the signed-in user's own id, passes.
    if (named && *named != session->user.id) {
      throw CoreError::refusal(
          CoreErrorKind::Forbidden,
          "this request names a different user than the signed-in user — the signed-in user is "
          "the actor");
    }
    actor = std::move(session->user);
  } else {
    if (read_sign_in_setting(core.db)) {
      throw CoreError::refusal(
          CoreErrorKind::Unauthorized,
          "sign-in is on for this workspace — sign in as the CEO to change this setting");
    }
    if (!named) {
      throw validation_refusal(
          "field 'actor_id' is required: only the CEO can change the workspace sign-in setting");
    }
    auto user = get_user(core.db, *named);
    if (!user) throw CoreError::not_found("user", *named);
    actor = std::move(*user);
  }
  // Placed after both branches so that the CEO rule holds however the actor was found.
  if (!actor.is_ceo) {
    throw CoreError::refusal(CoreErrorKind::Forbidden,
                             "only the CEO can turn workspace sign-in on or off");
  }
  settings::write_flag(core.db, settings::kSignInEnabled, turn_on);
  insert_audit_log_text(
      core.db, actor.id, turn_on ? "session.enable" : "session.disable",
      actor.username + (turn_on ? " enabled" : " disabled") + " workspace sign-in");
  // Turning sign-in off drops the session too, so turning it on again later does not bring the old
  // one back. Turning it on leaves the row alone.
  if (!turn_on) end_session(core.db);
  Json out = Json::object();
  out["enabled"] = turn_on;
  return ok_reply(std::move(out));
}

ApiReply handle_post_session_change_password(CoreState& core, std::optional<Json> body) {
  auto session = load_session_user(core.db);
  if (!session) {
    throw CoreError::refusal(CoreErrorKind::Unauthorized,
                             "no one is signed in — sign in before changing a password");
  }
  const Json& object = require_body_object(body);
  std::string new_password = require_text_field(object, "new_password");
  // Comes before the current password is checked, so a new password that breaks the rule is
  // refused without a denial in the audit log.
  check_password_rule(new_password);
  auto user = get_user(core.db, session->user.id);
  if (!user) throw CoreError::not_found("user", session->user.id);
  // load_session_user already gives none for a disabled user, so this is reached only if the
  // account was disabled between the two reads.
  if (user->disabled) {
    throw deny_with_audit(core.db, user->id, "a disabled user cannot perform actions");
  }
  // A temporary password is replaced without the old one; otherwise the person
  // at the machine must know the current password, as at a sign-in.
  if (!user->must_change) require_current_password(core.db, *user, object);
  std::string hash = hash_password(new_password);
  // The hash and must_change are written in one statement, so a temporary password cannot be
  // replaced while its flag stays set. The next change then needs the current password. The
  // session row is not touched, so the user stays signed in.
  core.db.execute("UPDATE users SET password_hash = ?1, must_change = 0 WHERE id = ?2", hash,
                  user->id);
  insert_audit_log_text(core.db, user->id, "user.change_password",
                        user->username + " set their own password at sign-in");
  Json out = Json::object();
  out["ok"] = true;
  out["must_change"] = false;
  return ok_reply(std::move(out));
}

// With nobody signed in, the reply still has its three keys: user is null and must_change is
// false.
ApiReply handle_get_session_me(CoreState& core) {
  // A read: it never waits for another program's write lock to end a stale session.
  auto [enabled, session] = db::without_waiting(core.db, [&] {
    return std::pair(read_sign_in_setting(core.db), load_session_user(core.db));
  });
  Json out = Json::object();
  out["enabled"] = enabled;
  out["user"] = session ? user_to_json(session->user) : Json(nullptr);
  out["must_change"] = session ? session->user.must_change : false;
  return ok_reply(std::move(out));
}

}  // namespace loomaris::people
