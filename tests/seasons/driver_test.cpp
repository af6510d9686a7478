// Every route of the area answers through the request driver program.
#include <gtest/gtest.h>

#include <sstream>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// The steps share one fresh workspace and run in order, so the ids in the paths are those that
// earlier steps created. Category 1 is archived before the normalise step, which therefore needs
// category 2 to exist with a share above zero. Moving or removing a step can break later ones.
TEST(SeasonsDriver, EveryRouteAnswersThroughTheDriver) {
  testing::TempDir dir;
  struct Step {
    const char* request;
    int status;
  } steps[] = {
      {R"({"method":"POST","path":"/api/v1/seasons","body":{"name":"Eid 2027","kind":"Eid"}})",
       201},
      {R"({"method":"GET","path":"/api/v1/seasons"})", 200},
      {R"({"method":"PUT","path":"/api/v1/seasons/1","body":{"showroom_date":"2027-03-01","unit_target":100}})",
       200},
      {R"({"method":"POST","path":"/api/v1/categories","body":{"name":"Men"}})", 201},
      {R"({"method":"GET","path":"/api/v1/categories"})", 200},
      {R"({"method":"GET","path":"/api/v1/categories/1"})", 200},
      {R"({"method":"PUT","path":"/api/v1/categories/1","body":{"share_pct":40}})", 200},
      {R"({"method":"POST","path":"/api/v1/categories/1/archive"})", 200},
      {R"({"method":"POST","path":"/api/v1/categories","body":{"name":"Women"}})", 201},
      {R"({"method":"PUT","path":"/api/v1/categories/2","body":{"share_pct":25}})", 200},
      {R"({"method":"POST","path":"/api/v1/planner/normalize"})", 200},
      {R"({"method":"GET","path":"/api/v1/planner/plan?season=1"})", 200},
      {R"({"method":"POST","path":"/api/v1/styles","body":{"season_id":1,"code":"FX-1","name":"Panjabi"}})",
       201},
      {R"({"method":"GET","path":"/api/v1/styles?season=1"})", 200},
      {R"({"method":"GET","path":"/api/v1/styles/1"})", 200},
      {R"({"method":"POST","path":"/api/v1/seasons/1/close"})", 200},
      {R"({"method":"POST","path":"/api/v1/size-charts","body":{"name":"Kurta","sizes":["S","M"]}})",
       201},
      {R"({"method":"GET","path":"/api/v1/size-charts?include_archived=1"})", 200},
      {R"({"method":"GET","path":"/api/v1/size-charts/1"})", 200},
      {R"({"method":"PUT","path":"/api/v1/size-charts/1","body":{"unit":"cm"}})", 200},
      {R"({"method":"POST","path":"/api/v1/studio/board","body":{"data_base64":"/9j/"}})", 201},
      {R"({"method":"GET","path":"/api/v1/studio/board?kind=reference"})", 200},
      {R"({"method":"DELETE","path":"/api/v1/studio/board/1"})", 200},
  };
  // The driver reads one request per line, so a request must not contain a line break.
  std::string input;
  for (const auto& s : steps) input += std::string(s.request) + "\n";
  // Starts at a value the check below refuses, so a status that is never filled in can't pass as
  // success.
  int status = -1;
  std::vector<std::string> lines = testing::run_driver(dir.path(), input, &status);
  EXPECT_EQ(status, 0);
  // Each request must give exactly one line of reply; the loop below relies on this to pair reply
  // i with step i.
  ASSERT_EQ(lines.size(), std::size(steps));
  for (size_t i = 0; i < lines.size(); ++i) {
    // Strict parsing also makes the test fail if something other than JSON, such as a log line,
    // gets into the output.
    Json reply = json::parse_strict(lines[i]);
    EXPECT_EQ(reply["status"], steps[i].status) << steps[i].request << "\n" << lines[i];
  }
}

}  // namespace
}  // namespace loomaris
