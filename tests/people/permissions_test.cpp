// The permission decision as a whole table, and the permission probe.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "json/strict_reader.hpp"
#include "people/permissions.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;
using people::User;

namespace {

// The last entry names no real module and pins the rule for unknown ones: viewing is allowed, and
// a Project Manager may even edit there. The list's length, 31, is part of the count checked at
// the end of the table test.
const std::vector<std::string> kModules = {
    "users",         "audit",     "backup",     "account",    "workspace",    "ownership",
    "dashboard",     "ai_studio", "samples",    "tech_packs", "product_flow", "tna",
    "vendors",       "orders",    "sourcing",   "production", "marketing",    "social",
    "rnd",           "budget",    "accounting", "dues",       "training",     "sales",
    "warehouse",     "stock",     "dispatch",   "team",       "costing",      "size_charts",
    "no_such_module"};

const std::vector<std::string> kActions = {"view",     "edit",      "erase",    "delete",
                                           "approve",  "restore",   "edit_ceo", "transfer",
                                           "view_pay", "create_pm", "manage_pm"};

// A pair counts only as a whole. "delete" is reserved for account and workspace, so a Project
// Manager may still delete in tna, and users/edit stays open to that role.
const std::set<std::pair<std::string, std::string>> kCeoOnly = {
    {"users", "create_pm"},  {"users", "edit_ceo"},    {"users", "manage_pm"},
    {"audit", "erase"},      {"account", "delete"},    {"backup", "restore"},
    {"workspace", "delete"}, {"ownership", "transfer"}};

// The modules each role may change (every action but view, approve and view_pay).
const std::vector<std::pair<std::string, std::set<std::string>>> kRoleModules = {
    {"Designer", {"ai_studio", "samples", "tech_packs"}},
    {"Pattern Master", {"tech_packs", "samples"}},
    {"Merchandiser", {"product_flow", "tna", "vendors", "orders", "sourcing", "production"}},
    {"Marketer", {"marketing", "social", "rnd"}},
    {"Warehouse Manager", {"warehouse", "stock", "dispatch"}},
    {"Accountant", {"budget", "accounting", "dues"}},
    {"Showroom Staff", {"training", "orders", "sales"}},
    {"Viewer", {}},
};

// Builds a user in memory without storing it. Id and username are the same for every user, so
// differing answers can come only from the role, the CEO flag or the disabled flag.
User make(const std::string& role, bool is_ceo = false, bool disabled = false) {
  User u;
  u.id = 1;
  u.username = "u";
  u.role = role;
  u.is_ceo = is_ceo;
  u.disabled = disabled;
  return u;
}

// The expected answer, read off the role-by-module table row by row.
bool expected(const std::string& who, const std::set<std::string>& listed, const std::string& m,
              const std::string& a) {
  // The order of these tests matters: the CEO has to be answered first, or view_pay and the
  // reserved pairs below would wrongly come out as no.
  if (who == "ceo") return true;
  if (a == "view_pay") return false;
  // Comes before the dashboard and approve rules because neither limits a Project Manager.
  if (who == "Project Manager") return kCeoOnly.count({m, a}) == 0;
  if (a == "view") return m != "dashboard";
  // Listing a module does not bring approval with it: a Merchandiser lists orders too, yet may
  // approve only in vendors.
  if (a == "approve") return who == "Merchandiser" && m == "vendors";
  // With the present role table only the first test decides, as no role lists the dashboard or a
  // module from the reserved pairs. The other two keep the rule right if such a row is added.
  return listed.count(m) > 0 && kCeoOnly.count({m, a}) == 0 && m != "dashboard";
}

}  // namespace

TEST(UserCan, WholeTableOfRolesModulesAndActions) {
  std::vector<std::pair<std::string, User>> users = {{"ceo", make("CEO", true)},
                                                     {"Project Manager", make("Project Manager")}};
  // Eight roles join the two users above, which gives the ten users in the final count.
  for (const auto& [role, _] : kRoleModules) users.push_back({role, make(role)});
  int checked = 0;
  for (const auto& [who, user] : users) {
    // Stays empty for the CEO and the Project Manager, who have no row in the role table;
    // expected() answers both before it looks at the list.
    std::set<std::string> listed;
    for (const auto& [role, modules] : kRoleModules) {
      if (role == who) listed = modules;
    }
    for (const auto& m : kModules) {
      for (const auto& a : kActions) {
        EXPECT_EQ(people::user_can(user, m, a), expected(who, listed, m, a))
            << who << " " << m << "/" << a;
        // A copy is disabled so that the enabled user stays intact for the next action.
        User off = user;
        off.disabled = true;
        EXPECT_FALSE(people::user_can(off, m, a)) << "disabled " << who << " " << m << "/" << a;
        ++checked;
      }
      // Not one of the eleven action words: no for everyone, the CEO account included.
      for (const char* bad : {"Edit", "VIEW", "publish", ""}) {
        EXPECT_FALSE(people::user_can(user, m, bad)) << who << " " << m << "/" << bad;
      }
    }
  }
  // 3410 combinations. A loop that silently ran over a shortened list would pass each comparison
  // and fail only here.
  EXPECT_EQ(checked, 10 * 31 * 11);
}

TEST(UserCan, RoleTextWithoutTheFlagAndUnknownRoles) {
  // "CEO" as role text without is_ceo has no module list.
  EXPECT_FALSE(people::user_can(make("CEO"), "users", "edit"));
  // Without the flag, "CEO" is treated like a role with no modules: it may view users but not the
  // dashboard.
  EXPECT_TRUE(people::user_can(make("CEO"), "users", "view"));
  EXPECT_FALSE(people::user_can(make("CEO"), "dashboard", "view"));
  // Role names are compared exactly as stored.
  EXPECT_FALSE(people::user_can(make("designer"), "tech_packs", "edit"));
  EXPECT_FALSE(people::user_can(make("project manager"), "users", "edit"));
  EXPECT_TRUE(people::user_can(make("Project Manager"), "dashboard", "view"));
}

TEST(UsersMeCan, AnswersFromTheQuery) {
  TestWorkspace ws;
  int64_t designer = add_user(ws, {"dana", "Designer"});
  int64_t gone = add_user(ws, {"gone", "Project Manager", false, true});
  std::string d = text::int_to_text(designer);

  // A leading plus sign is accepted in the id, and the reply gives the plain number back.
  auto r = ws.call("GET", "/api/v1/users/me/can?actor=+" + d + "&module=tech_packs&verb=edit");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body, json::parse_strict(R"({"actor_id":)" + d +
                                       R"(,"can":true,"module":"tech_packs","verb":"edit"})"));

  // Percent escapes are not decoded. The module is compared and echoed as sent, so it misses the
  // Designer's tech_packs and the answer is no.
  r = ws.call("GET", "/api/v1/users/me/can?module=tech%5Fpacks&verb=edit&actor=" + d);
  EXPECT_EQ(r.body["can"], false);
  EXPECT_EQ(r.body["module"], "tech%5Fpacks");

  // The probe answers a disabled user with 200 and "can": false, whereas load_acting_user throws
  // for one.
  r = ws.call("GET",
              "/api/v1/users/me/can?actor=" + text::int_to_text(gone) + "&module=users&verb=view");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["can"], false);

  for (const char* bad : {"actor=7a", "actor=+", "actor="}) {
    r = ws.call("GET", std::string("/api/v1/users/me/can?module=m&verb=view&") + bad);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(error_message(r), "query parameter 'actor' must be an id") << bad;
  }
  // A missing parameter gets its own message; the empty "actor=" above counts as present but
  // malformed.
  r = ws.call("GET", "/api/v1/users/me/can?actor=1&module=m");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(error_message(r), "query parameters 'actor', 'module' and 'verb' are required");

  r = ws.call("GET", "/api/v1/users/me/can?actor=999&module=m&verb=view");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(error_message(r), "user not found: id 999");
}

TEST(LoadActingUser, DisabledUserIsRefusedWithOneAuditRow) {
  TestWorkspace ws;
  int64_t gone = add_user(ws, {"gone", "Designer", false, true});
  // No actor given is not an error: the call returns an empty result.
  EXPECT_FALSE(people::load_acting_user(ws.core().db, std::nullopt));
  try {
    // The call must throw; if it returns, FAIL ends the test at the next line.
    people::load_acting_user(ws.core().db, gone);
    FAIL() << "expected a refusal";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.display(), "forbidden: a disabled user cannot perform actions");
  }
  // The audit detail holds the bare reason, without the "forbidden: " that display() puts in
  // front.
  EXPECT_EQ(count_rows(ws,
                       "SELECT count(*) FROM audit_log WHERE action = 'permission.denied' AND "
                       "detail = 'a disabled user cannot perform actions' AND user_id = " +
                           text::int_to_text(gone)),
            1);
  // Counting the whole table shows that neither the call without an actor nor the setup wrote a
  // row of its own.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log"), 1);
  try {
    people::load_acting_user(ws.core().db, 4242);
    FAIL() << "expected not found";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.display(), "user not found: id 4242");
  }
}
