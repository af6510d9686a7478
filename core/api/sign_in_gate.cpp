/*
 * Decides whether a request may go on and, when a signed-in user has to answer for it, writes that
 * user's id into the body as actor_id. Both entry points run the same decide(), so the check
 * before the wait and the one beside the handler apply the same rules. gate_refusal() reports only
 * the refusal and leaves the body alone, while check_api_auth() consumes the body and returns the
 * one to hand on.
 */
#include "api/sign_in_gate.hpp"

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/session.hpp"
#include "text/number_text.hpp"

namespace loomaris::api {

namespace {

// The alternative is picked by index, so an empty optional still counts as a pass and not as a
// refusal.
GateOutcome pass(std::optional<Json> body) {
  return GateOutcome(std::in_place_index<0>, std::move(body));
}

GateOutcome refuse(ApiReply reply) {
  return GateOutcome(std::in_place_index<1>, std::move(reply));
}

}  // namespace

namespace {

// What the gate decides: a refusal, or the signed-in user who becomes the
// acting user, or none when the request passes untouched.
using Decision = std::variant<std::optional<people::User>, ApiReply>;

// The first check that applies settles the outcome, and the requests that need no user leave
// before the session is loaded.
Decision decide(CoreState& core, std::string_view method, SignInRule rule,
                const std::optional<Json>& body, GetEffect get_effect) {
  const std::optional<people::User> untouched;
  if (method == "GET" && get_effect == GetEffect::ReadsOnly) return untouched;
  if (rule == SignInRule::SignInRequests) return untouched;

  std::optional<people::WorkspaceSession> session;
  try {
    // With sign-in off the request passes with its body unread, whatever its shape. A CoreError
    // from this read becomes a refusal, even for an area that needs no actor.
    if (!people::read_sign_in_setting(core.db)) return untouched;
    if (rule == SignInRule::NoActorNeeded) return untouched;
    session = people::load_session_user(core.db);
  } catch (const CoreError& error) {
    return error_to_reply(error);
  }
  if (!session) {
    return error_reply(401, "unauthorized",
                       "sign-in is on for this workspace — sign in before making changes");
  }
  const people::User& user = session->user;
  if (user.must_change) {
    return error_reply(
        403, "password_change_required",
        "this account still uses a temporary password — set a new password before making changes");
  }
  // A body the interface sends as null is no body, as api_call treats it.
  if (!body || body->is_null()) return std::move(session->user);
  // Every changing route reads an object; any other body would reach its
  // handler without the signed-in actor and slip past the guards.
  if (!body->is_object()) {
    return error_reply(400, "validation", "request body must be a JSON object");
  }
  // With user 7 signed in, an actor_id of 9 is refused and 7 passes. If no number is read here,
  // the request passes and check_api_auth() sets the member itself.
  if (auto named = json::get_i64(*body, "actor_id"); named && *named != user.id) {
    return error_reply(403, "forbidden",
                       "this request names user " + text::int_to_text(*named) +
                           " as the actor, but " + user.username +
                           " is signed in — the signed-in user is the actor");
  }
  return std::move(session->user);
}

}  // namespace

std::optional<ApiReply> gate_refusal(CoreState& core, std::string_view method, SignInRule rule,
                                     const std::optional<Json>& body, GetEffect get_effect) {
  Decision decision = decide(core, method, rule, body, get_effect);
  if (auto* refusal = std::get_if<ApiReply>(&decision)) return std::move(*refusal);
  return std::nullopt;
}

GateOutcome check_api_auth(CoreState& core, std::string_view method, SignInRule rule,
                           std::optional<Json> body, GetEffect get_effect) {
  Decision decision = decide(core, method, rule, body, get_effect);
  if (auto* refusal = std::get_if<ApiReply>(&decision)) return refuse(std::move(*refusal));
  const std::optional<people::User>& actor = std::get<0>(decision);
  if (!actor) return pass(std::move(body));
  // A change sent without a body still gets an actor: for user 7 the handler receives {"actor_id":
  // 7}.
  if (!body || body->is_null()) {
    Json stamped = Json::object();
    stamped["actor_id"] = actor->id;
    return pass(std::move(stamped));
  }
  (*body)["actor_id"] = actor->id;
  return pass(std::move(body));
}

}  // namespace loomaris::api
