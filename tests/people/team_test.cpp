// The roster and who sees pay: per role, per grant, with sign-in on and off.
#include <gtest/gtest.h>

#include <string>

#include "json/strict_reader.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

// Gives each test four accounts, inserted directly, and one salary band with one member, created
// through the API. Sign-in is off, so requests name their actor themselves or go without one.
class Team : public ::testing::Test {
 protected:
  // Declared first because the ids below are initialised from it in declaration order.
  TestWorkspace ws;
  // The only account given a password here, since one test signs in as the CEO through the API.
  int64_t ceo = add_user(ws, {"chief", "CEO", true, false, false, "ceo-pass-1"});
  int64_t pm = add_user(ws, {"pam", "Project Manager"});
  int64_t merch = add_user(ws, {"max", "Merchandiser"});
  int64_t designer = add_user(ws, {"dana", "Designer"});

  // The band has to come first: a member whose band does not exist is refused. It is sent as "
  // Senior " and found as "Senior", so names are stored without the outer spaces. The assertions
  // are fatal, so no test runs on a half-built roster.
  void SetUp() override {
    ASSERT_EQ(ws.call("POST", "/api/v1/team/role-bands",
                      body(R"({"name":" Senior ","salary_minor":90000,"currency":"BDT"})"))
                  .status,
              201);
    ASSERT_EQ(
        ws.call("POST", "/api/v1/team/members",
                body(R"({"display_name":"Rina","designation":"Cutter","band":"Senior",)"
                     R"("salary_minor":55000,"currency":"BDT","joined_date":"2025-01-01T09:30"})"))
            .status,
        201);
  }
  // Returns the whole reply, not just the members, because pay_visible stands beside them.
  Json list(const std::string& query = "") {
    auto r = ws.call("GET", "/api/v1/team/members" + query);
    EXPECT_EQ(r.status, 200) << query;
    return r.body;
  }
  // Looks at the first member only. Salary and currency must appear or vanish together and agree
  // with the pay_visible flag. It tests whether the key is there, so a salary of null would still
  // count as visible.
  bool sees_pay(const std::string& query) {
    Json b = list(query);
    bool has_salary = b["members"][0].contains("salary_minor");
    EXPECT_EQ(has_salary, b["members"][0].contains("currency"));
    EXPECT_EQ(has_salary, b["pay_visible"].get<bool>()) << query;
    return has_salary;
  }
  // The target goes into the path and the granting user into the body, so the two can differ or,
  // as in the first use, be the same person.
  ApiReply grant(int64_t target, bool visible, int64_t actor) {
    return ws.call("PUT", "/api/v1/team/pay-grants/" + id(target),
                   body(std::string(R"({"visible":)") + (visible ? "true" : "false") +
                        R"(,"actor_id":)" + id(actor) + "}"));
  }
};

}  // namespace

TEST_F(Team, PayVisibilityPerRoleAndGrant) {
  // With sign-in off and no actor named, pay is shown.
  Json all = list();
  EXPECT_EQ(all["members"][0]["salary_minor"], 55000);
  // The date was sent with a time of day, which is dropped. Probation ends three months after
  // joining: 2025-01-01 gives 2025-04-01.
  EXPECT_EQ(all["members"][0]["joined_date"], "2025-01-01");
  EXPECT_EQ(all["members"][0]["probation_ends"], "2025-04-01");
  EXPECT_EQ(all["members"][0]["band"], "Senior");
  EXPECT_TRUE(sees_pay("?actor=" + id(ceo)));
  EXPECT_FALSE(sees_pay("?actor=" + id(designer)));
  // A Project Manager sees no pay by default, although that role may edit the roster; it takes a
  // grant from the CEO.
  EXPECT_FALSE(sees_pay("?actor=" + id(pm)));
  EXPECT_FALSE(sees_pay("?actor=+" + id(merch)));

  // The Project Manager tries to grant it to herself.
  auto r = grant(pm, true, pm);
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(error_message(r), "forbidden: only the CEO can grant pay visibility");
  // The audit row words the reason differently from the reply. The doubled quote is SQL for a
  // single apostrophe.
  EXPECT_EQ(count_rows(ws,
                       "SELECT count(*) FROM audit_log WHERE action = 'permission.denied' AND "
                       "detail = 'pay-visibility grants are the CEO''s to give' AND user_id = " +
                           id(pm)),
            1);
  r = grant(pm, true, ceo);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, body(R"({"pay_visible":true,"user_id":)" + id(pm) + "}"));
  EXPECT_TRUE(sees_pay("?actor=" + id(pm)));
  EXPECT_EQ(grant(merch, true, ceo).status, 200);  // stored, but only a Project Manager uses it
  EXPECT_FALSE(sees_pay("?actor=" + id(merch)));
  EXPECT_EQ(grant(pm, false, ceo).status, 200);
  EXPECT_FALSE(sees_pay("?actor=" + id(pm)));
  // Three changes went through: on for pam, on for max, off for pam. The refused one is not
  // counted here.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log WHERE action = 'team.pay_visibility'"),
            3);

  Json grants = ws.call("GET", "/api/v1/team/pay-grants").body["grants"];
  // Each account has an entry, with or without a grant.
  ASSERT_EQ(grants.size(), 4u);
  // The third account created. Its grant still reads true, although a Merchandiser gains nothing
  // from it.
  EXPECT_EQ(grants[2], body(R"({"pay_visible":true,"role":"Merchandiser","user_id":)" + id(merch) +
                            R"(,"username":"max"})"));

  for (const char* bad : {"?actor=", "?actor=+", "?actor=12a"}) {
    auto reply = ws.call("GET", std::string("/api/v1/team/members") + bad);
    EXPECT_EQ(reply.status, 400) << bad;
    EXPECT_EQ(error_message(reply), "query parameter 'actor' must be an id");
  }
  EXPECT_EQ(ws.call("GET", "/api/v1/team/members?actor=999").status, 404);
  // Leaving the actor out is accepted when members are added, but not here, even with sign-in off.
  r = ws.call("PUT", "/api/v1/team/pay-grants/" + id(pm), body(R"({"visible":true})"));
  EXPECT_EQ(error_message(r),
            "field 'actor_id' is required: only the CEO can grant pay visibility");
  // The number 1 does not pass for true.
  r = ws.call("PUT", "/api/v1/team/pay-grants/" + id(pm),
              body(R"({"visible":1,"actor_id":)" + id(ceo) + "}"));
  EXPECT_EQ(error_message(r), "missing or non-boolean field: visible");
}

TEST_F(Team, SignedInViewerDecidesPay) {
  ws.core().db.execute("INSERT INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  // With sign-in on and nobody signed in, the list still answers 200, just without pay.
  EXPECT_FALSE(sees_pay(""));
  EXPECT_FALSE(sees_pay("?actor=" + id(ceo)));  // the query is not consulted
  ASSERT_EQ(ws.call("POST", "/api/v1/session/login",
                    body(R"({"username":"chief","password":"ceo-pass-1"})"))
                .status,
            200);
  // The query names the Designer, but the CEO is the one signed in, so pay is shown.
  EXPECT_TRUE(sees_pay("?actor=" + id(designer)));
}

// A salary past the money bound or past 64 bits is refused naming the member,
// on an add and on an edit, never stored as no salary.
TEST_F(Team, ASalaryBeyondTheBoundIsRefusedNamed) {
  // Left without its closing brace; the salary text added in the loop completes the object.
  const std::string person = R"({"display_name":"a","designation":"x","band":"Senior",)";
  const std::string bound =
      "validation error: salary_minor must be between -1000000000000000 and 1000000000000000";
  // The bound is 10^15. The first two values fit in 64 bits and fail on the range.
  // 9223372036854775808 is 2^63, one past the largest signed 64-bit value, and the last is one
  // below the smallest; like 1e308 they do not count as integers and get the other message.
  const struct {
    const char* salary;
    std::string refusal;
  } cases[] = {
      {"1000000000000001", bound},
      {"9223372036854775807", bound},
      {"9223372036854775808", "non-integer field: salary_minor"},
      {"1e308", "non-integer field: salary_minor"},
      {"-9223372036854775809", "non-integer field: salary_minor"},
  };
  // A snapshot of the stored member, compared after each case to show that a refused edit changed
  // nothing.
  const std::string rina = list()["members"][0].dump();
  const std::string rina_id = id(list()["members"][0]["id"].get<int64_t>());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.salary);
    const std::string salary = R"("salary_minor":)" + std::string(c.salary) + "}";
    ApiReply added = ws.call("POST", "/api/v1/team/members", body(person + salary));
    EXPECT_EQ(added.status, 400);
    EXPECT_EQ(error_message(added), c.refusal);
    // Repeats the member's own valid fields, so the salary is the only thing that can be refused.
    ApiReply edited =
        ws.call("PUT", "/api/v1/team/members/" + rina_id,
                body(R"({"display_name":"Rina","designation":"Cutter","band":"Senior",)" + salary));
    EXPECT_EQ(edited.status, 400);
    EXPECT_EQ(error_message(edited), c.refusal);
    // Shows that the refused add stored nobody, and it must hold before the first member is read.
    ASSERT_EQ(list()["members"].size(), 1u);
    EXPECT_EQ(list()["members"][0].dump(), rina);
  }
}

TEST_F(Team, MemberChecksAndEdits) {
  // Adds no actor of its own; a body that needs one has to contain it.
  auto post = [&](const std::string& b) {
    return ws.call("POST", "/api/v1/team/members", body(b));
  };
  EXPECT_EQ(error_message(post(R"({"designation":"x","band":"Senior"})")),
            "validation error: a team member needs a name");
  EXPECT_EQ(error_message(post(R"({"display_name":"a","band":"Senior"})")),
            "validation error: a team member needs a designation");
  EXPECT_EQ(error_message(post(R"({"display_name":"a","designation":"x"})")),
            "validation error: a designation cannot be saved without a salary band — add the band "
            "first, then the person");
  // The JSON escape makes the band name Jun"ior, and the message shows it quoted with the inner
  // quote escaped again.
  EXPECT_EQ(error_message(post(R"({"display_name":"a","designation":"x","band":"Jun\"ior"})")),
            "validation error: salary band \"Jun\\\"ior\" does not exist — add it to the role-band "
            "table first");
  // -1 lies within the money bound, so a negative salary is refused by a rule of its own.
  EXPECT_EQ(error_message(post(
                R"({"display_name":"a","designation":"x","band":"Senior","salary_minor":-1})")),
            "validation error: a salary figure cannot be negative");
  EXPECT_EQ(
      error_message(post(R"({"display_name":"a","designation":"x","band":"Senior",)"
                         R"("salary_minor":1000000000000001})")),
      "validation error: salary_minor must be between -1000000000000000 and 1000000000000000");
  // The shape is right but there is no month 13, so the date is checked against the calendar.
  EXPECT_EQ(
      error_message(post(
          R"({"display_name":"a","designation":"x","band":"Senior","joined_date":"2025-13-01"})")),
      "validation error: joining date \"2025-13-01\" is not a date (YYYY-MM-DD)");
  // A count past 64 bits (read as a float) is refused, never stored as 0.
  EXPECT_EQ(error_message(post(R"({"display_name":"a","designation":"x","band":"Senior",)"
                               R"("designs_count":100000000000000000000})")),
            "non-integer field: designs_count");
  // A member may be linked to a user account, but only to one that exists.
  EXPECT_EQ(post(R"({"display_name":"a","designation":"x","band":"Senior","user_id":999})").status,
            404);
  EXPECT_EQ(error_message(
                post(R"({"display_name":"a","designation":"x","band":"Senior","status":"gone"})")),
            "validation error: status must be \"active\" or \"left\", got \"gone\"");
  auto r = post(
      R"({"display_name":"b","designation":"x","band":"Senior","joined_date":"2024-12-15","actor_id":)" +
      id(designer) + "}");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(error_message(r), "this account cannot edit the team roster");
  // The same body as before with only the actor changed, so the role alone turns 403 into 201.
  r = post(
      R"({"display_name":"b","designation":"x","band":"Senior","joined_date":"2024-12-15","actor_id":)" +
      id(pm) + "}");
  ASSERT_EQ(r.status, 201);
  // Three months from 2024-12-15, carried over the turn of the year.
  EXPECT_EQ(r.body["probation_ends"], "2025-03-15");
  EXPECT_FALSE(r.body.contains("salary_minor"));  // the Project Manager has no grant

  // A PUT keeps an absent salary and currency, clears a null one, resets the rest.
  int64_t rina = list()["members"][0]["id"];
  r = ws.call("PUT", "/api/v1/team/members/" + id(rina),
              body(R"({"display_name":"Rina","designation":"Head cutter","band":"Senior"})"));
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["salary_minor"], 55000);
  EXPECT_EQ(r.body["currency"], "BDT");
  // The date was left out of the PUT and so was reset; the end of probation depends on it and goes
  // with it.
  EXPECT_EQ(r.body["joined_date"], nullptr);
  EXPECT_EQ(r.body["probation_ends"], nullptr);
  r = ws.call(
      "PUT", "/api/v1/team/members/" + id(rina),
      body(
          R"({"display_name":"Rina","designation":"Head cutter","band":"Senior","salary_minor":null,"status":"left"})"));
  // An explicit null clears the salary, while the currency, absent from this request, stays as it
  // was.
  EXPECT_EQ(r.body["salary_minor"], nullptr);
  EXPECT_EQ(r.body["currency"], "BDT");
  EXPECT_EQ(r.body["status"], "left");
  r = ws.call("PUT", "/api/v1/team/members/999",
              body(R"({"display_name":"a","designation":"x","band":"Senior"})"));
  EXPECT_EQ(error_message(r), "team member not found: id 999");

  // Bands.
  r = ws.call("POST", "/api/v1/team/role-bands", body(R"({"name":"Senior ","salary_minor":1})"));
  EXPECT_EQ(r.status, 409);
  EXPECT_EQ(error_message(r), "conflict: a salary band named \"Senior\" already exists");
  EXPECT_EQ(error_message(ws.call("POST", "/api/v1/team/role-bands",
                                  body(R"({"name":"J","salary_minor":-5})"))),
            "validation error: a salary band's figure cannot be negative");
  // The largest signed 64-bit value still reads as an integer, so it fails on the bound and not on
  // its type.
  EXPECT_EQ(
      error_message(ws.call("POST", "/api/v1/team/role-bands",
                            body(R"({"name":"J","salary_minor":9223372036854775807})"))),
      "validation error: salary_minor must be between -1000000000000000 and 1000000000000000");
  // A number sent as text is not converted.
  EXPECT_EQ(error_message(ws.call("POST", "/api/v1/team/role-bands",
                                  body(R"({"name":"J","salary_minor":"5"})"))),
            "missing or non-integer field: salary_minor");
  r = ws.call("POST", "/api/v1/team/role-bands",
              body(R"({"name":"Junior","salary_minor":40000,"sort_order":-1})"));
  ASSERT_EQ(r.status, 201);
  // A currency that was left out stays null; no default is filled in.
  EXPECT_EQ(r.body["currency"], nullptr);
  Json bands = ws.call("GET", "/api/v1/team/role-bands").body["role_bands"];
  ASSERT_EQ(bands.size(), 2u);
  // Junior was created second, with a sort_order of -1, and is listed ahead of Senior.
  EXPECT_EQ(bands[0]["name"], "Junior");
  EXPECT_EQ(bands[1]["name"], "Senior");

  // The module switch holds every change of the roster.
  ws.core().db.execute("INSERT INTO module_settings (key, switched_off) VALUES ('team-hiring', 1)");
  // The body would be accepted with the module on, so the switch alone causes the refusal. The
  // error code tells it apart from a missing permission, as both answer 403.
  r = post(R"({"display_name":"c","designation":"x","band":"Senior"})");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(error_code(r), "module_switched_off");
  // The switch holds for the CEO as well, and for pay grants as much as for members.
  EXPECT_EQ(grant(pm, true, ceo).status, 403);
  // Reading the roster stays possible.
  EXPECT_EQ(ws.call("GET", "/api/v1/team/members").status, 200);
}
