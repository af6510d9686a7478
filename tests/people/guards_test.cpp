// The area guards: who passes, and the exact refusal texts.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/request_readers.hpp"
#include "json/strict_reader.hpp"
#include "people/guards.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;

namespace {

// What a guard did, in a form that can be compared. The default value stands for a pass, so status
// 0 goes with empty texts.
struct Outcome {
  int status = 0;  // 0: passed
  std::string code;
  std::string message;
};

// Runs a guard and turns what it throws into the reply the router would make.
Outcome run(const std::function<void()>& guard) {
  // A status of 0 means that the guard threw nothing. There is then no error body to read, so the
  // code and message are taken only from a refusal.
  ApiReply reply = failure_reply(guard);
  if (reply.status == 0) return {};
  return {reply.status, error_code(reply), error_message(reply)};
}

using Guard = std::function<void(db::Connection&, const std::optional<Json>&)>;

// One guard with its expected texts. The wrapper gives all guards one signature, although some
// take the whole body and others just the actor's id, so the tests can loop over them.
struct GuardCase {
  const char* name;
  Guard guard;
  const char* missing_actor;  // null: optional actor
  const char* viewer_denial;  // for user "vic" (Viewer)
};

// Lets the guards that take an id be driven from a body like the rest. A body without a usable
// integer id gives an empty optional, which those guards treat as no actor.
std::optional<int64_t> actor_of(const std::optional<Json>& body) {
  return actor_id_of(body);
}

// The table behind the loops below; a guard missing from it is not covered by them. Two message
// styles are pinned: the guards that take a body answer with the bare sentence, while those that
// take an id put "forbidden: " or "validation error: " in front. The error code is the same in
// both styles. The list is built on the first call and the reference stays valid afterwards.
const std::vector<GuardCase>& guard_cases() {
  static const std::vector<GuardCase> cases = {
      {"tech_pack_edit", [](auto& db, auto& b) { people::check_tech_pack_edit(db, b); }, nullptr,
       "vic (Viewer) cannot edit a tech pack — editing belongs to the CEO, Project Manager, "
       "Designer and Pattern Master"},
      {"tech_pack_approve", [](auto& db, auto& b) { people::check_tech_pack_approve(db, b); },
       "field 'actor_id' is required: only the CEO and the Project Manager can approve a tech pack",
       "only the CEO and the Project Manager can approve or send a tech pack"},
      {"rfq_send", [](auto& db, auto& b) { people::check_rfq_send(db, b); },
       "field 'actor_id' is required: only the CEO and the Project Manager can send an RFQ packet",
       "only the CEO and the Project Manager can approve or send an RFQ packet"},
      {"costing_edit", [](auto& db, auto& b) { people::check_costing_edit(db, b); }, nullptr,
       "vic (Viewer) cannot edit cost sheets — the core grants costing edits to the CEO and the "
       "Project Manager"},
      {"team_roster_edit", [](auto& db, auto& b) { people::check_team_roster_edit(db, b); },
       nullptr, "this account cannot edit the team roster"},
      {"backup_ceo", [](auto& db, auto& b) { people::check_backup_ceo(db, b); }, nullptr,
       "backup, restore and the support bundle are the CEO's actions"},
      {"size_chart_edit", [](auto& db, auto& b) { people::check_size_chart_edit(db, actor_of(b)); },
       nullptr,
       "forbidden: vic (Viewer) cannot edit size charts — the size guide is kept by the CEO and "
       "the Project Manager; other roles can view it but not change it"},
      {"orders_edit", [](auto& db, auto& b) { people::check_orders_edit(db, actor_of(b)); },
       nullptr,
       "forbidden: vic (Viewer) cannot edit orders — the core grants order edits to the CEO, the "
       "Project Manager, the Merchandiser and Showroom Staff"},
      {"social_edit", [](auto& db, auto& b) { people::check_social_edit(db, actor_of(b)); },
       nullptr,
       "forbidden: vic (Viewer) cannot edit social posts — the core grants social edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"social_approve", [](auto& db, auto& b) { people::check_social_approve(db, actor_of(b)); },
       "validation error: field 'actor_id' is required: only the CEO and the Project Manager can "
       "approve social posts",
       "forbidden: vic (Viewer) cannot approve social posts — approval is CEO and Project Manager "
       "work; the person who drafts a post does not approve it"},
      {"marketing_approve",
       [](auto& db, auto& b) { people::check_marketing_approve(db, actor_of(b)); },
       "validation error: field 'actor_id' is required: only the CEO and the Project Manager can "
       "approve marketing copy",
       "forbidden: vic (Viewer) cannot approve marketing copy — approval is CEO and Project "
       "Manager work; the person who drafts a copy does not approve it"},
  };
  return cases;
}

// The id must be a JSON number; as text it would count as no actor.
Json actor_body(int64_t id) {
  Json b = Json::object();
  b["actor_id"] = id;
  return b;
}

// Each test gets a fresh workspace with these six users. Members are initialised in the order they
// are declared, so the workspace has to stay above the ids, whose initialisers insert into it. The
// order also fixes the ids: vic is the third user.
class Guards : public ::testing::Test {
 protected:
  TestWorkspace ws;
  int64_t ceo = add_user(ws, {"chief", "CEO", true});
  int64_t pm = add_user(ws, {"pam", "Project Manager"});
  int64_t viewer = add_user(ws, {"vic", "Viewer"});
  int64_t designer = add_user(ws, {"dana", "Designer"});
  int64_t marketer = add_user(ws, {"mo", "Marketer"});
  // The last two flags are is_ceo and disabled. This user differs from chief in being disabled, so
  // a refusal can be put down to that.
  int64_t off_ceo = add_user(ws, {"old", "CEO", true, true});
};

}  // namespace

TEST_F(Guards, ViewerIsRefusedByEveryGuardWithItsText) {
  for (const auto& c : guard_cases()) {
    std::optional<Json> body = actor_body(viewer);
    Outcome o = run([&] { c.guard(ws.core().db, body); });
    EXPECT_EQ(o.status, 403) << c.name;
    EXPECT_EQ(o.code, "forbidden") << c.name;
    EXPECT_EQ(o.message, c.viewer_denial) << c.name;
  }
}

TEST_F(Guards, MissingActorPassesOptionalGuardsAndFailsRequiredOnes) {
  // Seven ways of having no actor: no body, no member, a text, a fraction, null, a number too
  // large for a signed 64-bit id, and a body that is not an object. The 3 is a real user, vic the
  // Viewer, so reading "3", 3.0 or [3] loosely as an id would turn the expected result into a 403.
  std::vector<std::optional<Json>> no_actor = {
      std::nullopt,
      json::parse_strict(R"({"x":1})"),
      json::parse_strict(R"({"actor_id":"3"})"),
      json::parse_strict(R"({"actor_id":3.0})"),
      json::parse_strict(R"({"actor_id":null})"),
      json::parse_strict(R"({"actor_id":18446744073709551615})"),
      json::parse_strict("[3]"),
  };
  for (const auto& c : guard_cases()) {
    for (const auto& body : no_actor) {
      Outcome o = run([&] { c.guard(ws.core().db, body); });
      // A null text marks the actor as optional, and the guard lets the request through. The
      // others answer 400, not 403, because nobody has been named who could be refused.
      if (!c.missing_actor) {
        EXPECT_EQ(o.status, 0) << c.name;
      } else {
        EXPECT_EQ(o.status, 400) << c.name;
        EXPECT_EQ(o.code, "validation") << c.name;
        EXPECT_EQ(o.message, c.missing_actor) << c.name;
      }
    }
  }
}

// Optional covers a missing id only. An integer that matches no user, here -4, is refused with 404
// even by the guards that pass without an actor.
TEST_F(Guards, UnknownActorIsNotFound) {
  for (const auto& c : guard_cases()) {
    std::optional<Json> body = actor_body(-4);
    Outcome o = run([&] { c.guard(ws.core().db, body); });
    EXPECT_EQ(o.status, 404) << c.name;
    EXPECT_EQ(o.message, "user not found: id -4") << c.name;
  }
}

TEST_F(Guards, WhoPassesWhich) {
  auto passes = [&](const char* name, int64_t user) {
    for (const auto& c : guard_cases()) {
      // The name is made a std::string so that the contents are compared; two char pointers would
      // be compared by address.
      if (std::string(c.name) != name) continue;
      std::optional<Json> body = actor_body(user);
      return run([&] { c.guard(ws.core().db, body); }).status == 0;
    }
    // A misspelt guard name has to fail the test here. Returning false alone would look like a
    // refusal and satisfy the EXPECT_FALSE lines.
    ADD_FAILURE() << name;
    return false;
  };
  for (const auto& c : guard_cases()) {
    EXPECT_TRUE(passes(c.name, ceo)) << c.name;
    // A disabled CEO record passes nothing.
    EXPECT_FALSE(passes(c.name, off_ceo)) << c.name;
    // The Project Manager passes everything but the CEO's backup guard.
    EXPECT_EQ(passes(c.name, pm), std::string(c.name) != "backup_ceo") << c.name;
  }
  EXPECT_TRUE(passes("tech_pack_edit", designer));
  EXPECT_FALSE(passes("tech_pack_approve", designer));
  // Editing and approving are separate rights: the Marketer may do the first for social posts but
  // not the second.
  EXPECT_TRUE(passes("social_edit", marketer));
  EXPECT_FALSE(passes("social_approve", marketer));

  // Refusals for roles other than Viewer. The tech pack text names nobody and is the same as
  // vic's, while the social text is filled in with the user's own name and role.
  std::optional<Json> body = actor_body(designer);
  Outcome o = run([&] { people::check_tech_pack_approve(ws.core().db, body); });
  EXPECT_EQ(o.message, "only the CEO and the Project Manager can approve or send a tech pack");
  o = run([&] { people::check_social_approve(ws.core().db, marketer); });
  EXPECT_EQ(o.message,
            "forbidden: mo (Marketer) cannot approve social posts — approval is CEO and Project "
            "Manager work; the person who drafts a post does not approve it");
}

TEST_F(Guards, PassingGuardsHandTheUserBack) {
  // Guards with an optional actor return an optional user, and those that require one return the
  // user itself.
  auto user = people::check_size_chart_edit(ws.core().db, pm);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->username, "pam");
  EXPECT_EQ(people::check_marketing_approve(ws.core().db, ceo).id, ceo);
  EXPECT_EQ(people::check_rfq_send(ws.core().db, actor_body(pm)).role, "Project Manager");
  // Passing without an actor gives an empty result, so a caller must check it before reading the
  // user.
  EXPECT_FALSE(people::check_orders_edit(ws.core().db, std::nullopt));
  // Guards write no audit row.
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM audit_log"), 0);
}
