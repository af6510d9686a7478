/*
 * Serves the requests that list, create and change users, throwing an error for a refused request
 * before the user row is written. The changing handlers share one path: read the id and body, load
 * the target and the acting user, choose the permission that fits the target's role, write the
 * row, then add an audit entry. The reply is built from the row read back afterwards, so it shows
 * what the database holds. The permission check also proves that an actor is present, which the
 * audit lines rely on.
 */
#include "people/user_management.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/passwords.hpp"
#include "people/permissions.hpp"
#include "people/session.hpp"
#include "people/user.hpp"
#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

const char* const kProjectManager = "Project Manager";

// Serves both ends of a change: it loads the target before the checks, and reply_user calls it
// again to read the changed row.
User require_target(db::Connection& db, int64_t id) {
  auto user = get_user(db, id);
  if (!user) throw CoreError::not_found("user", id);
  return std::move(*user);
}

// The message quotes the role as sent, before parse_role trims it.
std::string parse_role_or_refuse(const std::string& sent) {
  auto role = parse_role(sent);
  if (!role) {
    throw CoreError::validation("role must be one of " + role_list_text() + ", got " + sent);
  }
  return *role;
}

// Every change of a user but the CEO bootstrap: an acting user who may
// perform `action` on the users module.
User check_user_management(db::Connection& db, const std::optional<User>& actor,
                           std::string_view action, const std::string& refusal) {
  // A missing actor is a validation error, because the request is incomplete; an actor who lacks
  // the right gets a denial, which goes through deny_with_audit under that actor's id.
  if (!actor) {
    throw CoreError::validation(
        "field 'actor_id' is required: name the acting user for changes to users");
  }
  if (!user_can(*actor, "users", action)) throw deny_with_audit(db, actor->id, refusal);
  return *actor;
}

// Needs a real actor for the name and role in the text, so callers build it only when one was
// loaded.
std::string edit_refusal(const User& actor) {
  return actor.username + " (" + actor.role +
         ") cannot manage users — managing users belongs to the CEO and the Project Manager";
}

ApiReply reply_user(db::Connection& db, int64_t id, uint16_t status = 200) {
  return ApiReply{status, user_to_json(require_target(db, id))};
}

}  // namespace

ApiReply handle_get_users(CoreState& core) {
  json::StreamWriter out;
  out.begin_object();
  out.key("users").begin_array();
  // Each user is written straight into the output stream, so no Json tree of the whole list is
  // built.
  for (const User& user : list_users(core.db)) write_user(out, user);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_users_item(CoreState& core, std::string_view id_text) {
  return reply_user(core.db, parse_path_id(id_text));
}

ApiReply handle_post_users(CoreState& core, std::optional<Json> body) {
  const Json& object = require_body_object(body);
  std::string username_sent = require_text_field(object, "username");
  std::string role_sent = require_text_field(object, "role");
  std::string password = require_text_field(object, "password");
  auto must_change_it = object.find("must_change");
  // A must_change that is absent or not a boolean counts as false and is not refused: both 1 and
  // "true" give false.
  bool must_change =
      must_change_it != object.end() && must_change_it->is_boolean() && must_change_it->get<bool>();
  auto actor_id = json::get_i64(object, "actor_id");

  // Stored trimmed because get_user_by_username matches exactly; a stray space kept here would
  // make the name impossible to find by its trimmed form.
  std::string username(text::trim_unicode_ws(username_sent));
  check_password_rule(password);
  std::string role = parse_role_or_refuse(role_sent);
  auto actor = load_acting_user(core.db, actor_id);

  // With an acting user the CEO role is refused, whoever that is. Without one the request is the
  // bootstrap, which goes on only while no CEO account exists.
  if (role == "CEO") {
    if (actor) {
      throw deny_with_audit(
          core.db, actor->id,
          "the CEO role cannot be granted; the CEO account is created at bootstrap only");
    }
    if (count_ceo_accounts(core.db) >= 1) {
      throw CoreError::conflict("this workspace already has a CEO account");
    }
  } else if (role == kProjectManager) {
    check_user_management(core.db, actor, "create_pm", "only the CEO can create a Project Manager");
  } else {
    // The empty text stands in when there is no actor, since edit_refusal needs one. It is never
    // shown, because check_user_management refuses a missing actor before it uses the refusal.
    check_user_management(core.db, actor, "edit", actor ? edit_refusal(*actor) : std::string());
  }

  std::string hash = hash_password(password);
  core.db.execute(
      "INSERT INTO users (username, role, password_hash, must_change, is_ceo) "
      "VALUES (?1, ?2, ?3, ?4, ?5)",
      username, role, hash, must_change, role == "CEO");
  // Read before the audit entry is added, since a later insert on the same connection would
  // replace this value.
  int64_t new_id = core.db.last_insert_rowid();
  // Only the bootstrap gets this far without an actor, so the new CEO is recorded as the one who
  // created the account.
  insert_audit_log_text(core.db, actor ? actor->id : new_id, "user.create",
                        "created user " + username + " with role " + role);
  auto created = get_user(core.db, new_id);
  if (!created) throw CoreError::internal("user vanished after create");
  return ApiReply{201, user_to_json(*created), {}};
}

ApiReply handle_put_users(CoreState& core, std::string_view id_text, std::optional<Json> body) {
  int64_t id = parse_path_id(id_text);
  const Json& object = require_body_object(body);
  std::string role_sent = require_text_field(object, "role");
  auto actor_id = json::get_i64(object, "actor_id");
  std::string role = parse_role_or_refuse(role_sent);
  User target = require_target(core.db, id);
  auto actor = load_acting_user(core.db, actor_id);
  // The target is guarded by its is_ceo flag and the request by the role word, so a CEO can
  // neither be moved to another role nor be made by a role change.
  if (target.is_ceo)
    throw deny_with_audit(core.db, actor_id, "the CEO account's role cannot change");
  if (role == "CEO") throw deny_with_audit(core.db, actor_id, "the CEO role cannot be granted");
  // Both sides of the change count. Designer to Project Manager and Project Manager to Viewer each
  // need manage_pm, while Designer to Viewer needs only edit.
  if (role == kProjectManager || target.role == kProjectManager) {
    check_user_management(core.db, actor, "manage_pm",
                          "only the CEO can grant or change the Project Manager role");
  } else {
    check_user_management(core.db, actor, "edit", actor ? edit_refusal(*actor) : std::string());
  }
  core.db.execute("UPDATE users SET role = ?1 WHERE id = ?2", role, id);
  // Both branches above throw without an actor, so it can be dereferenced here. The target was
  // loaded before the update and still holds the old role for the "old -> new" text.
  insert_audit_log_text(core.db, actor->id, "user.change_role",
                        target.username + " role " + target.role + " -> " + role);
  return reply_user(core.db, id);
}

ApiReply handle_post_users_enable_or_disable(CoreState& core, std::string_view id_text,
                                             std::optional<Json> body, AccountSwitch change) {
  const bool disabled = change == AccountSwitch::Disable;
  int64_t id = parse_path_id(id_text);
  auto actor_id = actor_id_of(body);
  User target = require_target(core.db, id);
  auto actor = load_acting_user(core.db, actor_id);
  // Only disabling is refused for the CEO; a request to enable that account goes on to the role
  // checks below.
  if (disabled && target.is_ceo) {
    throw deny_with_audit(core.db, actor_id, "the CEO account cannot be disabled");
  }
  // Project Managers acting on their own account need only edit. With Project Managers 4 and 7,
  // user 4 acting on 4 is checked for edit, but acting on 7 is checked for manage_pm.
  if (target.role == kProjectManager && !(actor && actor->id == target.id)) {
    check_user_management(core.db, actor, "manage_pm", "only the CEO can manage a Project Manager");
  } else {
    check_user_management(core.db, actor, "edit", actor ? edit_refusal(*actor) : std::string());
  }
  core.db.execute("UPDATE users SET disabled = ?1 WHERE id = ?2", disabled, id);
  insert_audit_log_text(
      core.db, actor->id, disabled ? "user.disable" : "user.enable",
      std::string(disabled ? "disabled" : "enabled") + " user " + target.username);
  return reply_user(core.db, id);
}

ApiReply handle_post_users_reset_password(CoreState& core, std::string_view id_text,
                                          std::optional<Json> body) {
  int64_t id = parse_path_id(id_text);
  const Json& object = require_body_object(body);
  std::string password = require_text_field(object, "password");
  auto actor_id = json::get_i64(object, "actor_id");
  check_password_rule(password);
  User target = require_target(core.db, id);
  auto actor = load_acting_user(core.db, actor_id);
  // People resetting their own password need no right on the users module. For anyone else's
  // account the target decides which right is asked for, and is_ceo is tested ahead of the role.
  if (actor && actor->id == target.id) {
    // With sign-in on the actor is whoever sits at the signed-in machine: a
    // reset of one's own password must not take the account over unasked.
    if (read_sign_in_setting(core.db)) require_current_password(core.db, *actor, object);
  } else {
    if (target.is_ceo) {
      check_user_management(core.db, actor, "edit_ceo",
                            "the CEO account's password cannot be changed by anyone else");
    } else if (target.role == kProjectManager) {
      check_user_management(core.db, actor, "manage_pm",
                            "only the CEO can manage a Project Manager");
    } else {
      check_user_management(core.db, actor, "edit", actor ? edit_refusal(*actor) : std::string());
    }
  }
  std::string hash = hash_password(password);
  // must_change is set on every reset, one's own included. The actor used in the audit line below
  // is present on each path: the first branch tests for it and the others throw without it.
  core.db.execute("UPDATE users SET password_hash = ?1, must_change = 1 WHERE id = ?2", hash, id);
  insert_audit_log_text(core.db, actor->id, "user.reset_password",
                        "password reset for " + target.username);
  return reply_user(core.db, id);
}

}  // namespace loomaris::people
