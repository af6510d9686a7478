#include "api/sign_in_gate.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/session.hpp"
#include "text/number_text.hpp"

namespace loomaris::api {

namespace {

GateOutcome pass(std::optional<Json> body) {
  return GateOutcome(std::in_place_index<0>, std::move(body));
}

GateOutcome refuse(ApiReply reply) {
  return GateOutcome(std::in_place_index<1>, std::move(reply));
}

}  // namespace

GateOutcome check_api_auth(CoreState& core, std::string_view method, SignInRule rule,
                           std::optional<Json> body, GetEffect get_effect) {
  if (method == "GET" && get_effect == GetEffect::ReadsOnly) return pass(std::move(body));
  if (rule == SignInRule::SignInRequests) return pass(std::move(body));

  std::optional<people::WorkspaceSession> session;
  try {
    if (!people::read_sign_in_setting(core.db)) return pass(std::move(body));
    if (rule == SignInRule::NoActorNeeded) return pass(std::move(body));
    session = people::load_session_user(core.db);
  } catch (const CoreError& error) {
    return refuse(error_to_reply(error));
  }
  if (!session) {
    return refuse(error_reply(401, "unauthorized",
                              "sign-in is on for this workspace — sign in before making changes"));
  }
  const people::User& user = session->user;
  if (user.must_change) {
    return refuse(error_reply(
        403, "password_change_required",
        "this account still uses a temporary password — set a new password before making changes"));
  }

  // A body the interface sends as null is no body, as api_call treats it.
  if (!body || body->is_null()) {
    Json stamped = Json::object();
    stamped["actor_id"] = user.id;
    return pass(std::move(stamped));
  }
  // Every changing route reads an object; any other body would reach its
  // handler without the signed-in actor and slip past the guards.
  if (!body->is_object()) {
    return refuse(error_reply(400, "validation", "request body must be a JSON object"));
  }
  if (auto named = json::get_i64(*body, "actor_id"); named && *named != user.id) {
    return refuse(error_reply(403, "forbidden",
                              "this request names user " + text::int_to_text(*named) +
                                  " as the actor, but " + user.username +
                                  " is signed in — the signed-in user is the actor"));
  }
  (*body)["actor_id"] = user.id;
  return pass(std::move(body));
}

}  // namespace loomaris::api
