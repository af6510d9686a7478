/*
 * Requests go through a fresh workspace's call, and the status and compact JSON of the reply show
 * how the router matched the path. Segment splitting is also checked directly, without a
 * workspace, and the last test sends a request to a separate driver process and reads its output
 * line. The rollback case depends on its order: create a season, install a trigger, edit, drop the
 * trigger, then read back.
 */
#include <gtest/gtest.h>

#include "api/router.hpp"
#include "json/canonical_writer.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

TEST(Router, UnknownRouteNamesMethodAndPathAsReceived) {
  TestWorkspace ws;
  // Matching is case-sensitive, so /API and /api/V1 miss. PATCH on the existing seasons path gives
  // 404 as well, not 405.
  struct Case {
    const char* method;
    const char* path;
  } cases[] = {
      {"GET", "/api/v1/nothing?a=1"}, {"GET", "/api/v1"},         {"POST", "/API/v1/seasons"},
      {"GET", "/api/V1/seasons"},     {"get", "/api/v1/nothing"}, {"PATCH", "/api/v1/seasons"},
      {"GET", "/other/v1/seasons?x"},
  };
  for (const auto& c : cases) {
    auto reply = ws.call(c.method, c.path);
    EXPECT_EQ(reply.status, 404) << c.method << " " << c.path;
    // Plain concatenation works because no case contains a character that JSON must escape, such
    // as a quote.
    EXPECT_EQ(json::to_compact(reply.body),
              std::string(R"({"error":{"code":"not_found","message":"unknown route: )") + c.method +
                  " " + c.path + "\"}}");
  }
}

TEST(Router, ModelsStatusIsAnsweredByTheRouterItself) {
  TestWorkspace ws;
  auto plain = ws.call("GET", "/api/v1/models");
  // A doubled slash, a trailing slash, a query and a body together must not change the reply.
  auto with_extras = ws.call("GET", "/api/v1//models/?x=1", Json{{"ignored", true}});
  EXPECT_EQ(plain.status, 200);
  EXPECT_TRUE(plain.body.is_object());
  EXPECT_EQ(json::to_compact(plain.body), json::to_compact(with_extras.body));
  // One extra segment misses: the route is no prefix match.
  EXPECT_EQ(ws.call("GET", "/api/v1/models/x").status, 404);
}

TEST(Router, SlashesAreSeparatorsAndTheRawQueryIsCutAtTheFirstQuestionMark) {
  TestWorkspace ws;
  auto plain = ws.call("GET", "/api/v1/seasons");
  ASSERT_EQ(plain.status, 200);
  for (const char* path : {"/api/v1/seasons/", "api/v1/seasons", "//api//v1///seasons"}) {
    auto reply = ws.call("GET", path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_EQ(json::to_compact(reply.body), json::to_compact(plain.body)) << path;
  }
  // The handler reads "season=1?x": the value "1?x" is no id.
  auto cut = ws.call("GET", "/api/v1/styles?season=1?x");
  // Cutting at the last question mark would leave "styles?season=1" as a segment, and the reply
  // would be 404.
  EXPECT_EQ(cut.status, 400);
  EXPECT_EQ(cut.body["error"]["message"], "query parameter 'season' must be an id");
  // An empty raw query: the handler finds no parameter at all.
  auto empty = ws.call("GET", "/api/v1/styles?");
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.body["error"]["message"], "query parameter 'season' is required");
}

TEST(Router, AChangeThatAnswersAFailureLeavesNothingWritten) {
  TestWorkspace ws;
  auto id = ws.call("POST", "/api/v1/seasons", Json{{"name", "Eid"}}).body["id"].get<int64_t>();
  // After the edit the season can no longer be read back, so the reply is a
  // 500 built after the handler's own commit.
  ws.core().db.execute(
      "CREATE TRIGGER spoil AFTER UPDATE OF unit_target ON seasons BEGIN "
      "UPDATE seasons SET name = CAST('Eid' AS BLOB) WHERE id = NEW.id; END");
  auto reply = ws.call("PUT", "/api/v1/seasons/" + std::to_string(id), Json{{"unit_target", 40}});
  EXPECT_EQ(reply.status, 500) << json::to_compact(reply.body);
  ws.core().db.execute("DROP TRIGGER spoil");
  auto seasons = ws.call("GET", "/api/v1/seasons");
  // Status 200 also shows that the trigger's BLOB name was rolled back with the edit.
  ASSERT_EQ(seasons.status, 200) << json::to_compact(seasons.body);
  ASSERT_EQ(seasons.body["seasons"].size(), 1u);
  // The season was created without a target, so null is its earlier value; 40 would mean the edit
  // survived.
  EXPECT_EQ(seasons.body["seasons"][0]["unit_target"], Json(nullptr))
      << json::to_compact(seasons.body);
}

TEST(Router, SplitPathDropsEmptySegments) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(api::split_path_segments("/api/v1/seasons"), (V{"api", "v1", "seasons"}));
  EXPECT_EQ(api::split_path_segments("//api//v1///seasons/"), (V{"api", "v1", "seasons"}));
  EXPECT_EQ(api::split_path_segments("api/v1/seasons"), (V{"api", "v1", "seasons"}));
  // Empty input and bare slashes give no segments, not one empty segment.
  EXPECT_EQ(api::split_path_segments(""), V{});
  EXPECT_EQ(api::split_path_segments("///"), V{});
}

TEST(Router, DriverAnswersOneLinePerRequest) {
  testing::TempDir dir;
  std::string input = R"({"method":"GET","path":"/api/v1/nothing?a=1"})";
  int status = -1;
  std::vector<std::string> lines = testing::run_driver(dir.path(), input + "\n", &status);
  // A 404 is an ordinary reply, so the process still exits with 0.
  EXPECT_EQ(status, 0);
  EXPECT_EQ(
      lines,
      std::vector<std::string>{
          R"({"body":{"error":{"code":"not_found","message":"unknown route: GET /api/v1/nothing?a=1"}},"status":404})"});
}

}  // namespace
}  // namespace loomaris
