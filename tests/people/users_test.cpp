// Reading and managing users: the CEO bootstrap, who may change whom, and the texts.
#include <gtest/gtest.h>

#include <string>

#include "json/strict_reader.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

// Sends requests to the user endpoints and checks the status, the message text and the rows left
// in the users and audit_log tables. The fixture seeds a CEO, two Project Managers and a Designer,
// and a test acts as one of them by putting that id in actor_id. State carries on within a test:
// an account created, re-roled or disabled early decides later replies, so the order of calls
// matters. The bootstrap test makes its own workspace because it must start with no users.
class Users : public ::testing::Test {
 protected:
  TestWorkspace ws;
  // Members initialise in declaration order, so ws has to stay above the ids that add_user draws
  // from it.
  int64_t ceo = add_user(ws, {"chief", "CEO", true});
  int64_t pm = add_user(ws, {"pam", "Project Manager"});
  int64_t pm2 = add_user(ws, {"pat", "Project Manager"});
  int64_t designer = add_user(ws, {"dana", "Designer"});

  ApiReply create(const std::string& username, const std::string& role, int64_t actor,
                  const std::string& password = "long-enough") {
    Json b = Json::object();
    b["username"] = username;
    b["role"] = role;
    b["password"] = password;
    // An actor of 0 leaves actor_id out of the body instead of sending a zero.
    if (actor) b["actor_id"] = actor;
    return ws.call("POST", "/api/v1/users", b);
  }
  // Counts refusals over the whole workspace, so the expected number depends on what the test did
  // before the call.
  int64_t denied_rows() {
    return count_rows(ws, "SELECT count(*) FROM audit_log WHERE action = 'permission.denied'");
  }
};

}  // namespace

TEST(UsersBootstrap, FirstCeoThenNoSecond) {
  TestWorkspace ws;
  // No actor_id is sent, which an empty workspace accepts for the CEO. The padded, lower-case
  // input shows that the name is trimmed and the role stored in its listed spelling.
  auto r = ws.call("POST", "/api/v1/users",
                   body(R"({"username":" chief ","password":"ceo-pass-1","role":" ceo "})"));
  ASSERT_EQ(r.status, 201);
  EXPECT_EQ(r.body["role"], "CEO");
  EXPECT_EQ(r.body["is_ceo"], true);
  EXPECT_EQ(r.body["username"], "chief");
  EXPECT_FALSE(r.body.contains("password_hash"));
  int64_t new_id = r.body["id"];
  // The audit row carries the new account's own id as user_id, since nobody else exists to have
  // acted.
  EXPECT_EQ(count_rows(ws,
                       "SELECT count(*) FROM audit_log WHERE action = 'user.create' AND "
                       "user_id = " +
                           id(new_id) + " AND detail = 'created user chief with role CEO'"),
            1);
  r = ws.call("POST", "/api/v1/users",
              body(R"({"username":"second","password":"ceo-pass-1","role":"CEO"})"));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(error_message(r), "conflict: this workspace already has a CEO account");
  // A change without an acting user is refused and changes nothing.
  r = ws.call("POST", "/api/v1/users",
              body(R"({"username":"dana","password":"long-enough","role":"Designer"})"));
  EXPECT_EQ(r.status, 400);
  // Still the first CEO alone: neither the 409 nor the 400 left a row behind.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM users"), 1);
}

TEST_F(Users, CreateReadingRules) {
  // CEO role with any actor, even the CEO's own.
  auto r = create("c2", "CEO", ceo);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(error_message(r),
            "forbidden: the CEO role cannot be granted; the CEO account is created at bootstrap "
            "only");
  // The refused request is itself recorded, once, in the audit log.
  EXPECT_EQ(denied_rows(), 1);

  EXPECT_EQ(error_message(create("x", "Designer", pm, "1234567")),
            "validation error: password must be at least 8 characters");
  // Six digits and two accented letters are eight characters, exactly the minimum (ten bytes in
  // UTF-8).
  EXPECT_EQ(create("x8", "Designer", pm, "123456éé").status, 201);
  // Eight spaces would satisfy the length, yet a blank password is reported as missing.
  EXPECT_EQ(error_message(create("x9", "Designer", pm, "        ")),
            "missing or empty field: password");
  // Spaces inside a role name are not collapsed, and the message echoes the value as sent. The
  // refusals leave x9 unused.
  EXPECT_EQ(error_message(create("x9", "Project  Manager", pm)),
            "validation error: role must be one of CEO, Project Manager, Designer, Pattern "
            "Master, Merchandiser, Marketer, Warehouse Manager, Accountant, Showroom Staff, "
            "Viewer, got Project  Manager");
  EXPECT_EQ(create("x9", "manager", pm).status, 400);

  // Stored without its spaces, so the plain "sam" that follows collides with it, while "Sam" does
  // not: usernames differ by case.
  EXPECT_EQ(create(" sam ", "viewer", pm).status, 201);
  r = create("sam", "Viewer", pm);
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(r.body["error"]["code"], "conflict");
  EXPECT_EQ(create("Sam", "Viewer", pm).status, 201);

  // "PM" is taken as a short form of Project Manager, and a must_change that is text, not a
  // boolean, reads as false without an error. The CEO acts because a Project Manager may not
  // create another.
  r = ws.call(
      "POST", "/api/v1/users",
      body(
          R"({"username":"m","password":"long-enough","role":"PM","must_change":"yes","actor_id":)" +
          id(ceo) + "}"));
  EXPECT_EQ(r.status, 201);
  EXPECT_EQ(r.body["role"], "Project Manager");
  EXPECT_EQ(r.body["must_change"], false);
  EXPECT_EQ(ws.call("POST", "/api/v1/users", body("[]")).status, 400);
}

TEST_F(Users, WhoMayChangeWhom) {
  auto denied = [&](const ApiReply& r, const std::string& text) {
    EXPECT_EQ(r.status, 403) << text;
    EXPECT_EQ(error_message(r), "forbidden: " + text);
  };
  EXPECT_EQ(create("d2", "Designer", pm).status, 201);
  auto r = create("d3", "Designer", designer);
  EXPECT_EQ(r.status, 403);
  // Checks just that the refusal names the acting user, not its full wording.
  EXPECT_NE(error_message(r).find("dana"), std::string::npos);
  denied(create("p3", "pm", pm), "only the CEO can create a Project Manager");
  // The same username succeeds for the CEO, so the refusal before it created nothing.
  EXPECT_EQ(create("p3", "pm", ceo).status, 201);

  // The role is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
  auto put_role = [&](int64_t target, const char* role, int64_t actor) {
    return ws.call("PUT", "/api/v1/users/" + id(target),
                   body(std::string(R"({"role":")") + role + R"(","actor_id":)" + id(actor) + "}"));
  };
  denied(put_role(designer, "Project Manager", pm),
         "only the CEO can grant or change the Project Manager role");
  // The rule works both ways: a Project Manager can neither raise someone to that role nor take it
  // from a peer.
  denied(put_role(pm2, "Designer", pm),
         "only the CEO can grant or change the Project Manager role");
  denied(put_role(ceo, "Designer", ceo), "the CEO account's role cannot change");
  denied(put_role(designer, "CEO", ceo), "the CEO role cannot be granted");
  // From here on dana is a Marketer, so the later calls on designer no longer act on a Designer.
  r = put_role(designer, "marketer", pm);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body["role"], "Marketer");
  EXPECT_EQ(count_rows(ws,
                       "SELECT count(*) FROM audit_log WHERE action = 'user.change_role' AND "
                       "detail = 'dana role Designer -> Marketer'"),
            1);

  auto flag = [&](int64_t target, const char* what, int64_t actor) {
    return ws.call("POST", "/api/v1/users/" + id(target) + "/" + what,
                   body("{\"actor_id\":" + id(actor) + "}"));
  };
  denied(flag(ceo, "disable", ceo), "the CEO account cannot be disabled");
  denied(flag(pm2, "disable", pm), "only the CEO can manage a Project Manager");
  // Enabling an account that is not disabled is accepted.
  EXPECT_EQ(flag(ceo, "enable", ceo).status, 200);
  r = flag(pm, "disable", pm);  // a Project Manager may disable itself
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body["disabled"], true);
  // Having disabled itself, pm can no longer act, not even to undo it. The CEO's enable below is
  // needed because pm acts again in the resets.
  r = flag(pm, "enable", pm);
  EXPECT_EQ(error_message(r), "forbidden: a disabled user cannot perform actions");
  EXPECT_EQ(flag(pm, "enable", ceo).status, 200);
  EXPECT_EQ(ws.call("POST", "/api/v1/users/" + id(designer) + "/disable").status, 400);

  auto reset = [&](int64_t target, int64_t actor) {
    return ws.call("POST", "/api/v1/users/" + id(target) + "/reset-password",
                   body(R"({"password":"fresh-pass","actor_id":)" + id(actor) + "}"));
  };
  denied(reset(ceo, pm), "the CEO account's password cannot be changed by anyone else");
  denied(reset(pm2, pm), "only the CEO can manage a Project Manager");
  r = reset(designer, designer);  // one's own, whatever the role
  EXPECT_EQ(r.status, 200);
  // The flag is set even when users reset their own password.
  EXPECT_EQ(r.body["must_change"], true);
  EXPECT_EQ(reset(ceo, ceo).status, 200);
  EXPECT_EQ(reset(designer, pm).status, 200);
  // Three resets succeeded: designer by itself, the CEO by itself and designer by pm. The two
  // refused ones are not counted under this action.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log WHERE action = 'user.reset_password'"),
            3);
  EXPECT_EQ(reset(999, ceo).status, 404);
}

TEST_F(Users, Reading) {
  auto r = ws.call("GET", "/api/v1/users");
  ASSERT_EQ(r.status, 200);
  // Asserted, not just expected, because the next line indexes into the list.
  ASSERT_EQ(r.body["users"].size(), 4u);
  EXPECT_EQ(r.body["users"][0]["username"], "chief");
  for (const auto& u : r.body["users"]) {
    // An exact field count, so a field added to the listing fails here until the number is
    // updated.
    EXPECT_EQ(u.size(), 7u);
    EXPECT_FALSE(u.contains("password_hash"));
  }
  // The last path segment is read as an id, so a word there gives 400, while a well-formed unknown
  // id gives 404.
  r = ws.call("GET", "/api/v1/users/me");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(error_message(r), "invalid id: me");
  r = ws.call("GET", "/api/v1/users/77");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(error_message(r), "user not found: id 77");
  EXPECT_EQ(ws.call("GET", "/api/v1/users/" + id(pm)).body["role"], "Project Manager");
}
