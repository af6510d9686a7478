// The list replies are written straight to text: their bytes, pinned on one
// record each, are what the tree of the same records prints.
#include <gtest/gtest.h>

#include <regex>

#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

// Timestamps vary from run to run; everything else is pinned.
std::string without_times(std::string text) {
  // The quotes belong to the pattern, so only a string that is wholly a timestamp matches; a plain
  // date such as "2027-03-01" stays pinned. Both the stored form with a space and the form with T
  // and Z are covered. Being static, the pattern is compiled once.
  static const std::regex stamp(R"("\d{4}-\d\d-\d\d[ T]\d\d:\d\d:\d\dZ?")");
  return std::regex_replace(text, stamp, "\"T\"");
}

TEST(ListReplies, StreamedBytesArePinnedAndEqualTheTreesBytes) {
  TestWorkspace ws;
  auto& db = ws.core().db;
  // The first row of an empty table gets id 1, which the style's season_id and the season=1 query
  // below rely on. The name mixes quotes, which must come out escaped, with Bengali letters, which
  // must not.
  db.execute(
      "INSERT INTO seasons (name, kind, showroom_date, target_market, unit_target) "
      "VALUES ('Eid \"Festive\" ঈদ', 'main', '2027-03-01', NULL, 1200)");
  // SQL has no backslash escapes, so the stored name ends in a backslash and the letter n, not a
  // line break. JSON then doubles that backslash.
  db.execute(
      "INSERT INTO styles (season_id, code, name, target_price, moq_per_colour, lead_days) "
      "VALUES (1, 'ST-1', 'Panjabi\\n', 2450.0, 300, NULL)");
  // This user also gets id 1 and is the actor=1 of the team request, whose expected reply shows
  // the salary and pay_visible true.
  db.execute(
      "INSERT INTO users (username, role, password_hash, is_ceo) VALUES ('chief', 'CEO', 'x', 1)");
  // No probation_ends is inserted, yet the reply is expected to hold 2026-04-10 for a joining date
  // of 2026-01-10.
  db.execute(
      "INSERT INTO team_members (display_name, designation, band, salary_minor, currency, "
      "joined_date) VALUES ('Rina', 'Designer', 'B2', 4500000, 'BDT', '2026-01-10')");
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"/api/v1/seasons",
       R"({"seasons":[{"created_at":"T","id":1,"kind":"main","name":"Eid \"Festive\" ঈদ",)"
       R"("showroom_date":"2027-03-01","snapshot_json":null,"status":"active",)"
       R"("target_market":null,"unit_target":1200}]})"},
      {"/api/v1/styles?season=1",
       R"({"styles":[{"category_id":null,"code":"ST-1","created_at":"T","id":1,"lead_days":null,)"
       R"("moq_per_colour":300,"name":"Panjabi\\n","season_id":1,"status":"draft",)"
       R"("target_price":2450.0}]})"},
      {"/api/v1/users", R"({"users":[{"created_at":"T","disabled":false,"id":1,"is_ceo":true,)"
                        R"("must_change":false,"role":"CEO","username":"chief"}]})"},
      {"/api/v1/team/members?actor=1",
       R"({"members":[{"band":"B2","created_at":"T","currency":"BDT","designation":"Designer",)"
       R"("designer_assignable":false,"designs_count":0,"display_name":"Rina","id":1,)"
       R"("joined_date":"2026-01-10","probation_ends":"2026-04-10","salary_minor":4500000,)"
       R"("status":"active","user_id":null}],"pay_visible":true})"},
  };
  for (const auto& c : cases) {
    ApiReply reply = ws.call("GET", c.path);
    ASSERT_EQ(reply.status, 200) << c.path << " " << json::to_compact(reply.body);
    // Without this check a reply that lost its ready-made text would fail below only as a
    // confusing mismatch with an empty string.
    ASSERT_TRUE(reply.has_body_text()) << c.path << " is no longer streamed";
    EXPECT_EQ(without_times(reply.body_text), c.expected) << c.path;
    // Compared with the times left in, since both sides come from the same reply and must agree on
    // them too.
    EXPECT_EQ(reply.body_text, json::to_compact(reply.body)) << c.path;
  }
}

TEST(ListReplies, SizeChartsStreamStoredJsonAsParsed) {
  TestWorkspace ws;
  // The JSON columns are stored with spacing and key order that differ from the reply's. The
  // ratios {"S": 1, "M": 2} must come out as {"M":2,"S":1}, which copying the column's bytes would
  // not give, while arrays keep their order and 50 stays an integer beside 52.5.
  ws.core().db.execute(
      "INSERT INTO size_charts (name, unit, sizes_json, poms_json, ratios_json, guide_id, "
      "updated_at) "
      "VALUES ('Men tops', 'cm', '[\"S\",\"M\"]', '[{\"name\":\"Chest\",\"values\":[50,52.5]}]', "
      "'{\"S\": 1, \"M\": 2}', 'g1', '2026-12-01 10:00:00')");
  ApiReply reply = ws.call("GET", "/api/v1/size-charts");
  ASSERT_EQ(reply.status, 200);
  ASSERT_TRUE(reply.has_body_text());
  EXPECT_EQ(without_times(reply.body_text),
            R"({"size_charts":[{"archived":false,"category_id":null,"country":null,)"
            R"("guide_id":"g1","guide_name":null,"id":1,"name":"Men tops",)"
            R"("poms":[{"name":"Chest","values":[50,52.5]}],"ratios":{"M":2,"S":1},)"
            R"("sizes":["S","M"],"unit":"cm","updated_at":"T","version":1}]})");
  // The pinned text alone would not show that the tree in body holds the same records, so the two
  // are compared as well.
  EXPECT_EQ(reply.body_text, json::to_compact(reply.body));
}

}  // namespace
}  // namespace loomaris
