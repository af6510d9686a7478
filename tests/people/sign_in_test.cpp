// The sign-in gate and the workspace session, in process and through the driver.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "api/router.hpp"
#include "api/sign_in_gate.hpp"
#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "people/guards.hpp"
#include "people/session.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

Json parse(const char* text) {
  return json::parse_strict(text);
}

// Gives each test a fresh workspace with a CEO and a Viewer but with sign-in off and no session.
// Tests switch those on with the helpers, then either call the gate directly or go through the
// router.
class Gate : public ::testing::Test {
 protected:
  // Must stay the first member: the two user ids below are initialised in declaration order and
  // need the workspace to exist.
  TestWorkspace ws;
  int64_t ceo = add_user(ws, {"chief", "CEO", true});
  int64_t viewer = add_user(ws, {"vic", "Viewer"});

  // Writes the setting straight into the table, so no CEO request is needed. It is a plain insert
  // on a unique key, so call it once per test.
  void sign_in_on() {
    ws.core().db.execute("INSERT INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  }
  // The session lives in one row with id 1. Calling this again replaces the user in that row and
  // keeps the token, which lets a test change the signed-in user without a password.
  void session_for(int64_t user) {
    ws.core().db.execute(
        "INSERT INTO workspace_session (id, user_id, token) VALUES (1, ?1, 'x') "
        "ON CONFLICT(id) DO UPDATE SET user_id = excluded.user_id",
        user);
  }
  // Runs only the check that precedes a handler. The path is given as its parts after /api/v1, so
  // {"seasons", "1"} stands for /api/v1/seasons/1.
  api::GateOutcome gate(const char* method, std::vector<std::string_view> rest,
                        std::optional<Json> body) {
    return api::check_api_auth(ws.core(), method, api::sign_in_rule_for(rest), std::move(body));
  }
};

// Null means the gate refused. Otherwise the pointer leads to the body handed on, which may itself
// be absent, hence the double dereference further down. The pointer is good only as long as the
// outcome it points into.
const std::optional<Json>* passed(const api::GateOutcome& o) {
  return std::get_if<std::optional<Json>>(&o);
}
// The counterpart of passed(): null when the request went through, so tests assert it before they
// read the reply.
const ApiReply* refused(const api::GateOutcome& o) {
  return std::get_if<ApiReply>(&o);
}

}  // namespace

TEST_F(Gate, SignInOffHandsEveryBodyOnUnchanged) {
  // Only the stored value '1' turns sign-in on. The empty string here stands for no row at all,
  // and the other three values must leave sign-in off.
  for (const char* stored : {"", "true", "yes", "0"}) {
    if (*stored) {
      ws.core().db.execute(
          "INSERT INTO app_settings (key, value) VALUES ('session.enabled', ?1) "
          "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
          stored);
    }
    // With sign-in on and a user signed in, none of these would pass unchanged: the first two
    // would be given the actor and the array would be refused.
    for (std::optional<Json> body :
         {std::optional<Json>(), std::optional<Json>(parse(R"({"actor_id":"6"})")),
          std::optional<Json>(parse("[1]"))}) {
      auto out = gate("POST", {"seasons"}, body);
      ASSERT_TRUE(passed(out)) << stored;
      EXPECT_EQ(*passed(out), body) << stored;
    }
  }
}

TEST_F(Gate, RefusalsWithSignInOn) {
  sign_in_on();
  // Nobody signed in: changes are refused, reads and the exempt areas pass.
  auto out = gate("POST", {"seasons"}, std::nullopt);
  // A fatal assertion, because the lines after it dereference the pointer.
  ASSERT_TRUE(refused(out));
  EXPECT_EQ(refused(out)->status, 401);
  EXPECT_EQ(error_code(*refused(out)), "unauthorized");
  EXPECT_EQ(error_message(*refused(out)),
            "sign-in is on for this workspace — sign in before making changes");
  // The method is compared exactly: lowercase "get" is not taken for a read and is refused like a
  // change.
  EXPECT_TRUE(refused(gate("get", {"seasons"}, std::nullopt)));
  // An empty path gets no exemption either.
  EXPECT_TRUE(refused(gate("DELETE", {}, std::nullopt)));
  // The exempt areas pass with nobody signed in, and their body is not checked: even an array goes
  // through.
  for (auto rest : std::vector<std::vector<std::string_view>>{
           {"session", "login"}, {"models", "download"}, {"bridge", "poll"}}) {
    EXPECT_TRUE(passed(gate("POST", rest, parse("[1]")))) << rest[0];
  }
  EXPECT_TRUE(passed(gate("GET", {"seasons"}, std::nullopt)));
  // A GET whose row writes is a change; the exempt areas pass it still.
  auto writes = [&](std::vector<std::string_view> rest) {
    return api::check_api_auth(ws.core(), "GET", api::sign_in_rule_for(rest), std::nullopt,
                               GetEffect::Writes);
  };
  // The same GET without the Writes effect would pass, as the seasons read above does.
  ASSERT_TRUE(refused(writes({"sales", "orders", "1", "invoice"})));
  EXPECT_EQ(refused(writes({"sales", "orders", "1", "invoice"}))->status, 401);
  EXPECT_TRUE(passed(writes({"models", "download"})));
  // Unknown changing paths answer 401 through the router, not 404.
  EXPECT_EQ(ws.call("POST", "/api/v1/nothing").status, 401);
  // The gate lets a read through, so the router gets far enough to find that no such path exists.
  EXPECT_EQ(ws.call("GET", "/api/v1/nothing").status, 404);

  // A temporary password holds the user to the password change.
  int64_t temp = add_user(ws, {"tess", "Designer", false, false, true});
  session_for(temp);
  out = gate("POST", {"seasons"}, parse("{}"));
  ASSERT_TRUE(refused(out));
  EXPECT_EQ(refused(out)->status, 403);
  EXPECT_EQ(error_code(*refused(out)), "password_change_required");
  EXPECT_EQ(error_message(*refused(out)),
            "this account still uses a temporary password — set a new password before making "
            "changes");
  // Changing the password and signing out must stay open, or the user could not leave this state.
  EXPECT_TRUE(passed(gate("POST", {"session", "change-password"}, parse("{}"))));
  EXPECT_TRUE(passed(gate("POST", {"session", "logout"}, std::nullopt)));
  EXPECT_TRUE(passed(gate("GET", {"team", "members"}, std::nullopt)));

  // A disabled session user counts as nobody, and the session ends.
  ws.core().db.execute("UPDATE users SET disabled = 1 WHERE id = ?1", temp);
  out = gate("POST", {"seasons"}, parse("{}"));
  ASSERT_TRUE(refused(out));
  EXPECT_EQ(refused(out)->status, 401);
  // The refused call above removed the row.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM workspace_session"), 0);
}

TEST_F(Gate, StampsTheSignedInUserAsActor) {
  sign_in_on();
  session_for(viewer);
  std::string v = text::int_to_text(viewer);
  // The expected body wherever the request brought nothing except, at most, an actor to be
  // replaced.
  Json stamped = parse(("{\"actor_id\":" + v + "}").c_str());
  struct Case {
    std::optional<Json> body;
    Json expected;
  };
  // An absent body, null and {} all become an object holding just the actor. Other fields survive.
  // An actor_id that is not a whole number within signed 64 bits is overwritten, not refused: the
  // string "1", 1.5, null, 1e3 and 18446744073709551615, which is 2^64 - 1.
  std::vector<Case> cases = {
      {std::nullopt, stamped},
      {Json(nullptr), stamped},
      {parse("{}"), stamped},
      {parse(("{\"actor_id\":" + v + ",\"x\":[1]}").c_str()),
       parse(("{\"actor_id\":" + v + ",\"x\":[1]}").c_str())},
      {parse(R"({"actor_id":"1","name":"a"})"),
       parse(("{\"actor_id\":" + v + ",\"name\":\"a\"}").c_str())},
      {parse(R"({"actor_id":1.5})"), stamped},
      {parse(R"({"actor_id":null})"), stamped},
      {parse(R"({"actor_id":1e3})"), stamped},
      {parse(R"({"actor_id":18446744073709551615})"), stamped},
  };
  for (auto& c : cases) {
    // The position in the list, worked out from the addresses, names the failing case; that is why
    // the loop takes its cases by reference.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto out = gate("POST", {"seasons"}, c.body);
    ASSERT_TRUE(passed(out)) << (c.body ? json::to_compact(*c.body) : "none");
    // The first star follows the pointer to the optional body, the second opens the optional. An
    // absent body was replaced by an object, so there is one to open in each case.
    EXPECT_EQ(json::to_compact(**passed(out)), json::to_compact(c.expected));
  }
  // A well-formed id of somebody else is the one actor that is refused and not overwritten: the
  // request claims to act for the CEO while the Viewer is signed in.
  auto out = gate("PUT", {"seasons", "1"},
                  parse(("{\"actor_id\":" + text::int_to_text(ceo) + "}").c_str()));
  ASSERT_TRUE(refused(out));
  EXPECT_EQ(refused(out)->status, 403);
  EXPECT_EQ(error_code(*refused(out)), "forbidden");
  EXPECT_EQ(error_message(*refused(out)),
            "this request names user " + text::int_to_text(ceo) +
                " as the actor, but vic is signed in — the signed-in user is the actor");
}

// A body that is not an object must not carry a signed-in Viewer past the guards.
TEST_F(Gate, NonObjectBodyNeverReachesAHandlerWithoutTheActor) {
  sign_in_on();
  session_for(viewer);
  // An array, a string, a number and a boolean have no place for an actor_id. The second array
  // even carries one inside an element, which must not count.
  for (const char* text : {"[]", "[{\"actor_id\":1}]", "\"x\"", "7", "true"}) {
    auto out = gate("POST", {"team", "members"}, parse(text));
    ASSERT_TRUE(refused(out)) << text;
    EXPECT_EQ(refused(out)->status, 400) << text;
    EXPECT_EQ(error_message(*refused(out)), "request body must be a JSON object") << text;
    // The same body sent through the router, to show that the refusal also holds on a real route;
    // the count after the loop confirms that no band was stored.
    auto reply = ws.call("POST", "/api/v1/team/role-bands", parse(text));
    EXPECT_EQ(reply.status, 400) << text;
  }
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM team_role_bands"), 0);
  // What does reach a handler names the Viewer, whom every guard refuses.
  auto out = gate("POST", {"anything"}, std::nullopt);
  ASSERT_TRUE(passed(out));
  // Refers into the outcome, which therefore has to outlive the guards.
  const std::optional<Json>& body = *passed(out);
  auto actor = actor_id_of(body);
  auto& db = ws.core().db;
  // Six guards read the actor from the body and five take the id already read from it, so both
  // ways of passing the actor are covered. A new guard has to be added here by hand.
  std::vector<std::function<void()>> guards = {
      [&] { people::check_tech_pack_edit(db, body); },
      [&] { people::check_tech_pack_approve(db, body); },
      [&] { people::check_rfq_send(db, body); },
      [&] { people::check_costing_edit(db, body); },
      [&] { people::check_team_roster_edit(db, body); },
      [&] { people::check_backup_ceo(db, body); },
      [&] { people::check_size_chart_edit(db, actor); },
      [&] { people::check_orders_edit(db, actor); },
      [&] { people::check_social_edit(db, actor); },
      [&] { people::check_social_approve(db, actor); },
      [&] { people::check_marketing_approve(db, actor); },
  };
  for (size_t i = 0; i < guards.size(); ++i) {
    // Starts as false so that a guard which simply returns is reported as a failure.
    bool refused_it = false;
    try {
      guards[i]();
    } catch (const CoreError& e) {
      // Only a Forbidden error counts. A guard that stops for another reason, such as a user not
      // found, has not shown that it refuses the Viewer.
      refused_it = e.kind() == CoreErrorKind::Forbidden;
    }
    EXPECT_TRUE(refused_it) << "guard " << i;
  }
}

// The whole sign-in story through the request driver, one line per request.
TEST(SignInDriver, RoundTripsWithSignInOnAndOff) {
  TempDir dir;
  // One request. The steps build on each other within a single workspace, and the checks below
  // address them by position, so inserting a step shifts the indexes after it.
  struct Step {
    std::string method, path;
    std::optional<Json> body;
  };
  auto body = [](const char* text) { return std::optional<Json>(json::parse_strict(text)); };
  // Users 1 (the CEO) and 2 (a Designer with a temporary password).
  std::vector<Step> steps = {
      {"POST", "/api/v1/users",
       body(R"({"username":"chief","password":"ceo-pass-1","role":"ceo"})")},
      {"POST", "/api/v1/session/login", body(R"({"username":"chief","password":"ceo-pass-1"})")},
      {"POST", "/api/v1/session/enable", body(R"({"actor_id":1})")},
      {"POST", "/api/v1/team/role-bands", body(R"({"name":"A","salary_minor":1})")},
      {"POST", "/api/v1/session/login", body(R"({"username":"chief","password":"wrong-pass"})")},
      {"POST", "/api/v1/session/login", body(R"({"username":"nobody","password":"wrong-pass"})")},
      {"POST", "/api/v1/session/login", body(R"({"username":" chief ","password":"ceo-pass-1"})")},
      {"POST", "/api/v1/users",
       body(R"({"username":"dana","password":"temp-pass","role":"Designer","must_change":true})")},
      {"POST", "/api/v1/session/logout", std::nullopt},
      {"POST", "/api/v1/session/login", body(R"({"username":"dana","password":"temp-pass"})")},
      {"POST", "/api/v1/team/role-bands", body(R"({"name":"A","salary_minor":1})")},
      {"POST", "/api/v1/session/change-password", body(R"({"new_password":"dana-own-pw"})")},
      {"GET", "/api/v1/session/me", std::nullopt},
      {"POST", "/api/v1/team/role-bands", body(R"({"name":"A","salary_minor":1})")},
      {"POST", "/api/v1/session/change-password", body(R"({"new_password":"taken-over"})")},
      {"POST", "/api/v1/session/change-password",
       body(R"({"new_password":"taken-over","current_password":"temp-pass"})")},
      {"POST", "/api/v1/session/change-password",
       body(R"({"new_password":"dana-newer","current_password":"dana-own-pw"})")},
      {"POST", "/api/v1/session/disable", std::nullopt},
      {"POST", "/api/v1/session/logout", std::nullopt},
      {"POST", "/api/v1/session/login", body(R"({"username":"chief","password":"ceo-pass-1"})")},
      {"POST", "/api/v1/users/2/disable", std::nullopt},
      {"POST", "/api/v1/session/logout", std::nullopt},
      {"POST", "/api/v1/session/login", body(R"({"username":"dana","password":"dana-newer"})")},
      {"POST", "/api/v1/session/login", body(R"({"username":"chief","password":"ceo-pass-1"})")},
      {"POST", "/api/v1/session/disable", std::nullopt},
      {"GET", "/api/v1/session/me", std::nullopt},
      {"POST", "/api/v1/team/role-bands", body(R"({"name":"A","salary_minor":1})")},
  };
  // One compact JSON object per line, in step order, so that reply i answers step i.
  std::string input;
  for (const auto& s : steps) {
    Json line = Json::object();
    line["method"] = s.method;
    line["path"] = s.path;
    // An absent body leaves the key out altogether; it is not sent as null.
    if (s.body) line["body"] = *s.body;
    input += json::to_compact(line) + "\n";
  }
  // Starts at -1 so that a status that was not filled in cannot pass for success.
  int status = -1;
  std::vector<Json> replies;
  for (const std::string& line : run_driver(dir.path() / "ws", input, &status)) {
    replies.push_back(json::parse_strict(line));
  }
  ASSERT_EQ(status, 0);
  // Has to hold before the checks below index into the replies.
  ASSERT_EQ(replies.size(), steps.size());
  auto st = [&](size_t i) { return replies[i]["status"].get<int>(); };
  // Reads the message inside an error, so it is used only on steps that are refused.
  auto msg = [&](size_t i) { return replies[i]["body"]["error"].value("message", ""); };

  // The first account is created while sign-in is still off and without an actor. The audit trail
  // below records user 1 as its own creator, and the role "ceo" as CEO.
  EXPECT_EQ(st(0), 201);
  // The password is right, but sign-in has not been enabled yet, so this is a conflict and not a
  // failed login.
  EXPECT_EQ(st(1), 409);
  EXPECT_EQ(msg(1),
            "sign-in is not enabled on this workspace — the CEO can turn it on in Settings");
  EXPECT_EQ(st(2), 200);
  EXPECT_EQ(replies[2]["body"], json::parse_strict(R"({"enabled":true})"));
  // The same role-band request is sent four times: 401 with nobody signed in, 403 with a temporary
  // password, 403 for a Designer, and 201 once sign-in is off.
  EXPECT_EQ(st(3), 401);
  EXPECT_EQ(st(4), 401);
  EXPECT_EQ(msg(4), "unauthorized: wrong username or password");
  // An unknown username and a wrong password read the same in the reply; only the audit trail
  // tells them apart.
  EXPECT_EQ(msg(5), msg(4));
  // The username was sent with spaces around it and is matched without them.
  EXPECT_EQ(st(6), 200);
  std::string token = replies[6]["body"]["token"];
  // 64 lowercase hex digits, which is 32 bytes.
  EXPECT_TRUE(std::regex_match(token, std::regex("^[0-9a-f]{64}$")));
  EXPECT_EQ(replies[6]["body"]["user"]["username"], "chief");
  EXPECT_FALSE(replies[6]["body"]["user"].contains("password_hash"));
  EXPECT_EQ(st(7), 201);  // stamped with the CEO as actor
  EXPECT_EQ(st(9), 200);
  EXPECT_EQ(replies[9]["body"]["must_change"], true);
  // Each of the two sign-ins got its own token.
  EXPECT_NE(replies[9]["body"]["token"], token);
  // The temporary password is checked before the role: this request draws the roster refusal only
  // after the password change, at step 13.
  EXPECT_EQ(st(10), 403);
  EXPECT_EQ(replies[10]["body"]["error"]["code"], "password_change_required");
  EXPECT_EQ(st(11), 200);  // the temporary password is replaced without the old one
  EXPECT_EQ(replies[11]["body"], json::parse_strict(R"({"must_change":false,"ok":true})"));
  EXPECT_EQ(replies[12]["body"]["must_change"], false);
  EXPECT_EQ(replies[12]["body"]["user"]["username"], "dana");
  EXPECT_EQ(st(13), 403);
  EXPECT_EQ(msg(13), "this account cannot edit the team roster");
  EXPECT_EQ(st(14), 400);  // no current password once the password is one's own
  EXPECT_EQ(msg(14), "missing or empty field: current_password");
  EXPECT_EQ(st(15), 403);  // the old temporary password no longer counts
  EXPECT_EQ(st(16), 200);
  // The request had no body; the gate supplied Dana as the actor, and she is not the CEO.
  EXPECT_EQ(st(17), 403);
  EXPECT_EQ(msg(17), "only the CEO can turn workspace sign-in on or off");
  EXPECT_EQ(st(20), 200);
  EXPECT_EQ(replies[20]["body"]["disabled"], true);
  // The password is right, so this is 403 for a disabled account and not 401.
  EXPECT_EQ(st(22), 403);
  EXPECT_EQ(msg(22),
            "forbidden: this account is disabled — ask the CEO to re-enable it before signing in");
  EXPECT_EQ(st(24), 200);
  // Turning sign-in off also ended the session, hence no user.
  EXPECT_EQ(replies[25]["body"],
            json::parse_strict(R"({"enabled":false,"must_change":false,"user":null})"));
  EXPECT_EQ(st(26), 201);  // sign-in off again: no session needed

  // The audit trail, read with the sqlite3 shell; no secret in it.
  std::string db = shell_quote((dir.path() / "ws" / "loomaris.db").string());
  // The shell separates columns with a bar. A row without a user prints "-", as the attempt with
  // an unknown username does.
  std::string audit =
      run_command("sqlite3 " + db +
                  " \"SELECT ifnull(user_id,'-'), action, detail FROM audit_log ORDER BY id\"");
  // An exact match also fixes what leaves no row: the login while sign-in was off, the refusals at
  // steps 3, 10, 13, 14 and 17, and the band created at the end. The failed login for chief
  // carries user 1 although nobody was signed in.
  EXPECT_EQ(audit,
            "1|user.create|created user chief with role CEO\n"
            "1|session.enable|chief enabled workspace sign-in\n"
            "1|session.login_failed|sign-in failed for chief (wrong password)\n"
            "-|session.login_failed|sign-in failed for unknown username nobody\n"
            "1|session.login|chief signed in\n"
            "1|user.create|created user dana with role Designer\n"
            "1|session.logout|chief signed out\n"
            "2|session.login|dana signed in\n"
            "2|user.change_password|dana set their own password at sign-in\n"
            "2|permission.denied|the current password is wrong — enter the password you signed "
            "in with to set a new one\n"
            "2|user.change_password|dana set their own password at sign-in\n"
            "2|session.logout|dana signed out\n"
            "1|session.login|chief signed in\n"
            "1|user.disable|disabled user dana\n"
            "1|session.logout|chief signed out\n"
            "2|session.login_failed|sign-in refused: dana is disabled\n"
            "1|session.login|chief signed in\n"
            "1|session.disable|chief disabled workspace sign-in\n");
  // Besides the passwords that were set, the marker found in an encoded Argon2 hash is looked for,
  // so a logged hash would show up too.
  for (const char* secret : {"ceo-pass-1", "temp-pass", "dana-own-pw", "dana-newer", "argon2"}) {
    EXPECT_EQ(audit.find(secret), std::string::npos) << secret;
  }
  // The shell ends its output with a newline, so the expected text has one.
  EXPECT_EQ(run_command("sqlite3 " + db + " \"SELECT count(*) FROM workspace_session\""), "0\n");
}

// With sign-in on, resetting one's own password is no way round the current password.
TEST_F(Gate, OwnPasswordResetWhileSignedInNeedsTheCurrentPassword) {
  // The password is known here because the last case has to supply it correctly.
  int64_t dana = add_user(ws, {"dana", "Designer", false, false, false, "dana-pass-1"});
  sign_in_on();
  session_for(dana);
  // The extra text is pasted in before the closing brace, so it must be empty or start with a
  // comma.
  auto reset = [&](const std::string& extra) {
    return ws.call("POST", "/api/v1/users/" + id(dana) + "/reset-password",
                   body(R"({"password":"taken-over")" + extra + "}"));
  };
  struct Case {
    std::string extra;
    int status;
    std::string message;
  };
  // The successful case comes last because it replaces the password that the cases before it are
  // measured against.
  const std::vector<Case> cases = {
      {"", 400, "missing or empty field: current_password"},
      {R"(,"current_password":"wrong-pass")", 403,
       "forbidden: the current password is wrong — enter the password you signed in with to set "
       "a new one"},
      {R"(,"current_password":"dana-pass-1")", 200, ""},
  };
  for (const auto& c : cases) {
    auto r = reset(c.extra);
    EXPECT_EQ(r.status, c.status) << c.extra;
    // A successful reply yields an empty message, which is what the last case expects.
    EXPECT_EQ(error_message(r), c.message) << c.extra;
  }
  // Only the wrong password is recorded as a denial; leaving the field out is a malformed request
  // and adds no such row.
  EXPECT_EQ(count_rows(ws,
                       "SELECT count(*) FROM audit_log WHERE action = 'permission.denied' AND "
                       "user_id = " +
                           id(dana)),
            1);
  // The two refused attempts must not be logged as resets.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log WHERE action = 'user.reset_password'"),
            1);
}
