// Categories, the season plan and normalising the mix through the router.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

// Leaves parent_id out of the body for a top-level category. The status check is an EXPECT because
// gtest's ASSERT macros return without a value and so can't be used in a function that returns an
// id.
int64_t make_category(TestWorkspace& ws, const std::string& name, Json parent = nullptr) {
  Json body{{"name", name}};
  if (!parent.is_null()) body["parent_id"] = parent;
  auto reply = ws.call("POST", "/api/v1/categories", body);
  EXPECT_EQ(reply.status, 201) << json::to_compact(reply.body);
  return reply.body["id"].get<int64_t>();
}

// A failed ASSERT leaves just this helper; the calling test goes on with the old share.
void set_share(TestWorkspace& ws, int64_t id, double share) {
  auto r = ws.call("PUT", "/api/v1/categories/" + std::to_string(id), Json{{"share_pct", share}});
  ASSERT_EQ(r.status, 200) << json::to_compact(r.body);
}

// A parent_id sent as the string "1" is not taken as an id: the category is made at the top level.
// A number is looked up, and an unknown one refuses the request. Trimming covers the ideographic
// space U+3000 as well as plain spaces.
TEST(Categories, CreateTrimsAndChecksTheParent) {
  TestWorkspace ws;
  auto made =
      ws.call("POST", "/api/v1/categories", Json{{"name", "  Men's \u3000"}, {"parent_id", "1"}});
  ASSERT_EQ(made.status, 201);
  EXPECT_EQ(json::to_compact(made.body),
            R"({"archived":false,"id":1,"name":"Men's","parent_id":null,"share_pct":0.0})");
  auto orphan = ws.call("POST", "/api/v1/categories", Json{{"name", "x"}, {"parent_id", 42}});
  EXPECT_EQ(orphan.status, 404);
  EXPECT_EQ(testing::error_message(orphan), "category not found: id 42");
  EXPECT_EQ(ws.call("POST", "/api/v1/categories/1/archive").body["archived"], true);
  // Archiving a second time succeeds again instead of failing.
  EXPECT_EQ(ws.call("POST", "/api/v1/categories/1/archive").status, 200);
  // An archived category can still be given as a parent.
  EXPECT_EQ(ws.call("POST", "/api/v1/categories", Json{{"name", "Shirts"}, {"parent_id", 1}})
                .body["parent_id"],
            1);
  // The list keeps archived categories, and its size of two shows that the refused orphan left no
  // row behind.
  auto list = ws.call("GET", "/api/v1/categories").body["categories"];
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["archived"], true);
  EXPECT_EQ(ws.call("GET", "/api/v1/categories/2").body["name"], "Shirts");
  EXPECT_EQ(ws.call("GET", "/api/v1/categories/9").status, 404);
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/categories/9/archive")),
            "category not found: id 9");
}

// Both ends of the range are allowed. The message repeats the number as it was sent, 150 and not
// 150.0, while a stored share comes back in decimal form. An explicit null is refused as a wrong
// type and not read as "leave unchanged".
TEST(Categories, ShareBoundsAndMessages) {
  TestWorkspace ws;
  int64_t id = make_category(ws, "Women's");
  std::string path = "/api/v1/categories/" + std::to_string(id);
  struct Case {
    Json share;
    int status;
    const char* result;  // the stored share as JSON text, or the message
  } cases[] = {
      {100, 200, "100.0"},
      {0, 200, "0.0"},
      {12.5, 200, "12.5"},
      {150, 400, "validation error: share_pct must be between 0 and 100, got 150"},
      {100.5, 400, "validation error: share_pct must be between 0 and 100, got 100.5"},
      {100.0001, 400, "validation error: share_pct must be between 0 and 100, got 100.0001"},
      {-3, 400, "validation error: share_pct must be between 0 and 100, got -3"},
      {-0.5, 400, "validation error: share_pct must be between 0 and 100, got -0.5"},
      {"50", 400, "field 'share_pct' must be a number"},
      {nullptr, 400, "field 'share_pct' must be a number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto r = ws.call("PUT", path, Json{{"share_pct", c.share}});
    EXPECT_EQ(r.status, c.status) << json::to_compact(c.share);
    if (c.status == 200) {
      // Comparing text and not numbers makes the decimal form count: 100 has to come back as
      // 100.0.
      EXPECT_EQ(json::to_compact(r.body["share_pct"]), c.result);
    } else {
      EXPECT_EQ(testing::error_message(r), c.result);
    }
  }
}

// The name and the share are both checked before either is stored, so one bad field leaves the
// whole row as it was.
TEST(Categories, EditIsAllOrNothing) {
  TestWorkspace ws;
  int64_t id = make_category(ws, "Kids");
  std::string path = "/api/v1/categories/" + std::to_string(id);
  set_share(ws, id, 20);

  // A refused share no longer leaves the new name behind.
  auto r = ws.call("PUT", path, Json{{"name", "Children"}, {"share_pct", 101}});
  EXPECT_EQ(r.status, 400);
  auto now = ws.call("GET", path).body;
  EXPECT_EQ(now["name"], "Kids");
  EXPECT_EQ(now["share_pct"], 20.0);

  EXPECT_EQ(testing::error_message(ws.call("PUT", path, Json{{"name", 5}})),
            "field 'name' must be a string");
  EXPECT_EQ(testing::error_message(ws.call("PUT", path, Json{{"name", "   "}})),
            "validation error: category name must not be empty");
  auto both = ws.call("PUT", path, Json{{"name", " Children "}, {"share_pct", 30}});
  EXPECT_EQ(both.body["name"], "Children");
  EXPECT_EQ(both.body["share_pct"], 30.0);
  // An empty body is a valid edit that changes nothing.
  EXPECT_EQ(ws.call("PUT", path, Json::object()).body["name"], "Children");

  // A missing row: a bad body is refused first, a good one meets the missing row.
  EXPECT_EQ(ws.call("PUT", "/api/v1/categories/99", Json{{"name", " "}}).status, 400);
  EXPECT_EQ(ws.call("PUT", "/api/v1/categories/99", Json{{"share_pct", -1}}).status, 400);
  EXPECT_EQ(testing::error_message(ws.call("PUT", "/api/v1/categories/99", Json{{"name", "x"}})),
            "category not found: id 99");
}

// Only active top-level categories share the unit target. Men has 50 and Women 25; Old also has 25
// but is archived, so its share must drop out of both the mix total and the split.
TEST(Planner, PlanSplitsTheUnitTargetOverActiveTopCategories) {
  TestWorkspace ws;
  int64_t men = make_category(ws, "Men");
  int64_t women = make_category(ws, "Women");
  int64_t old = make_category(ws, "Old");
  int64_t shirts = make_category(ws, "Shirts", men);
  int64_t gone = make_category(ws, "Gone", men);
  int64_t under_old = make_category(ws, "Under old", old);
  set_share(ws, men, 50);
  set_share(ws, women, 25);
  set_share(ws, old, 25);
  ws.call("POST", "/api/v1/categories/" + std::to_string(old) + "/archive");
  ws.call("POST", "/api/v1/categories/" + std::to_string(gone) + "/archive");

  auto season = ws.call("POST", "/api/v1/seasons", Json{{"name", "Eid"}}).body["id"].get<int64_t>();
  std::string season_path = "/api/v1/seasons/" + std::to_string(season);
  std::string plan_path = "/api/v1/planner/plan?season=" + std::to_string(season);
  // One style for Men, two for Shirts, one under the archived parent and one with no category, so
  // each count in the plan below has a different source.
  for (Json cat : {Json(men), Json(shirts), Json(shirts), Json(under_old), Json(nullptr)}) {
    // Static, so that the number carries over between passes and each style gets its own code.
    static int n = 0;
    ws.call("POST", "/api/v1/styles",
            Json{{"season_id", season},
                 {"code", "S" + std::to_string(++n)},
                 {"name", "s"},
                 {"category_id", cat}});
  }

  // Without a unit target or a showroom date the plan still answers: nothing is allocated, and the
  // timeline is an empty array, not null.
  auto plan = ws.call("GET", plan_path).body["plan"];
  EXPECT_TRUE(plan["unit_target"].is_null());
  EXPECT_EQ(plan["allocated_total"], 0);
  EXPECT_EQ(plan["timeline"], Json::array());
  EXPECT_TRUE(plan["social_start_date"].is_null());

  ws.call("PUT", season_path, Json{{"unit_target", 300}, {"showroom_date", "2027-03-01"}});
  plan = ws.call("GET", plan_path).body["plan"];
  EXPECT_EQ(plan["unit_target"], 300);
  EXPECT_EQ(json::to_compact(plan["mix_total_pct"]), "75.0");
  EXPECT_EQ(plan["mix_complete"], false);
  // The whole target is given out although the shares make just 75, because each share is weighed
  // against their sum: 300 × 50 / 75 = 200 for Men and 300 × 25 / 75 = 100 for Women.
  EXPECT_EQ(plan["allocated_total"], 300);
  // Counts the season's styles whatever their category, including the two that belong to no row of
  // the mix.
  EXPECT_EQ(plan["styles_total"], 5);
  ASSERT_EQ(plan["mix"].size(), 2u);
  const Json& m = plan["mix"][0];
  EXPECT_EQ(m["category"]["id"], men);
  EXPECT_EQ(m["pieces"], 200);
  EXPECT_EQ(m["styles_count"], 1);  // the sub-category's styles are not added in
  // Gone is archived and so is not listed, while Shirts brings its own count of two.
  EXPECT_EQ(json::to_compact(m["subs"]),
            "[{\"category\":{\"archived\":false,\"id\":" + std::to_string(shirts) +
                ",\"name\":\"Shirts\",\"parent_id\":" + std::to_string(men) +
                ",\"share_pct\":0.0},\"styles_count\":2}]");
  EXPECT_EQ(plan["mix"][1]["pieces"], 100);
  EXPECT_EQ(plan["mix"][1]["subs"], Json::array());
  EXPECT_EQ(plan["timeline"].size(), 8u);
  EXPECT_EQ(plan["social_start_date"], "2027-02-15");
  EXPECT_EQ(plan["season"]["id"], season);

  EXPECT_EQ(ws.call("GET", "/api/v1/planner/plan?season=999").status, 404);
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/planner/plan")),
            "query parameter 'season' is required");
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/planner/plan?season=x")),
            "query parameter 'season' must be an id");
}

// Shares are doubles, so their sum need not be exactly 100 and an exact comparison would be
// fragile. Lowering C by 0.1 brings the sum to 99.9, which is already too far off.
TEST(Planner, MixCompleteWithinATolerance) {
  TestWorkspace ws;
  auto season = ws.call("POST", "/api/v1/seasons", Json{{"name", "SS"}}).body["id"].get<int64_t>();
  std::string plan_path = "/api/v1/planner/plan?season=" + std::to_string(season);
  int64_t a = make_category(ws, "A"), b = make_category(ws, "B"), c = make_category(ws, "C");
  set_share(ws, a, 33.3333);
  set_share(ws, b, 33.3333);
  set_share(ws, c, 33.3334);
  EXPECT_EQ(ws.call("GET", plan_path).body["plan"]["mix_complete"], true);
  set_share(ws, c, 33.2334);
  EXPECT_EQ(ws.call("GET", plan_path).body["plan"]["mix_complete"], false);
}

TEST(Planner, NormaliseRescalesToWholePercentages) {
  TestWorkspace ws;
  auto none = ws.call("POST", "/api/v1/planner/normalize");
  EXPECT_EQ(testing::error_message(none),
            "validation error: there are no categories to normalise yet");

  int64_t a = make_category(ws, "A"), b = make_category(ws, "B"), c = make_category(ws, "C");
  int64_t sub = make_category(ws, "Sub", a);
  // Having categories is not enough: with each share at zero there is no proportion to scale, so
  // this gets a message of its own.
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/planner/normalize")),
            "validation error: give at least one category a share before normalising — the mix is "
            "the owner's own split, built from zero");
  set_share(ws, a, 30);
  set_share(ws, b, 30);
  set_share(ws, c, 30);
  set_share(ws, sub, 7.5);
  // Three shares of 30 become 33.33 each; the whole parts make 99 and the spare point goes to the
  // first category, giving 34, 33, 33. The sub-category keeps its 7.5, and the unknown field in
  // the body does no harm.
  auto done = ws.call("POST", "/api/v1/planner/normalize", Json{{"ignored", 1}});
  ASSERT_EQ(done.status, 200);
  // Reads the shares back through the list route, so the checks see what was stored and not just
  // the reply. The order is A, B, C, Sub.
  auto shares = [&] {
    std::vector<std::string> out;
    Json list = ws.call("GET", "/api/v1/categories").body;
    for (const auto& cat : list["categories"]) {
      out.push_back(json::to_compact(cat["share_pct"]));
    }
    return out;
  };
  EXPECT_EQ(shares(), (std::vector<std::string>{"34.0", "33.0", "33.0", "7.5"}));
  EXPECT_EQ(json::to_compact(done.body["categories"][0]["share_pct"]), "34.0");
  // Shares that are already whole and add up to 100 must stay as they are, so a repeated call
  // changes nothing.
  ws.call("POST", "/api/v1/planner/normalize");
  EXPECT_EQ(shares(), (std::vector<std::string>{"34.0", "33.0", "33.0", "7.5"}));

  // With C archived, just A and B are rescaled: zero stays zero, B's 10 grows to 100, and C keeps
  // its old 33.
  set_share(ws, a, 0);
  set_share(ws, b, 10);
  ws.call("POST", "/api/v1/categories/" + std::to_string(c) + "/archive");
  ws.call("POST", "/api/v1/planner/normalize");
  EXPECT_EQ(shares(), (std::vector<std::string>{"0.0", "100.0", "33.0", "7.5"}));

  // Now the only active category is Sub, which does not count here, so the answer is the same as
  // for an empty workspace.
  ws.call("POST", "/api/v1/categories/" + std::to_string(a) + "/archive");
  ws.call("POST", "/api/v1/categories/" + std::to_string(b) + "/archive");
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/planner/normalize")),
            "validation error: there are no categories to normalise yet");
}

}  // namespace
}  // namespace loomaris
