// Every section of a pack saved and read back through the request driver,
// then sent again: the pack reads back the same, links and seal included.
#include <gtest/gtest.h>

#include <vector>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// Each call is a separate run of the driver on the same directory. What one run saves reaches the
// next only through the files there, so the second round also proves that the saves were stored.
std::vector<std::string> driver(const testing::TempDir& dir, const std::string& input) {
  int status = -1;
  auto lines = testing::run_driver(dir.path(), input, &status);
  EXPECT_EQ(status, 0);
  return lines;
}

// The path is fixed to pack 1, the id that the setup SQL inserts. The body is pasted in as it
// stands and must stay on one line, because a newline ends the request.
std::string put(const char* section, const std::string& body) {
  return std::string(R"({"method":"PUT","path":"/api/v1/tech-packs/1/)") + section +
         R"(","body":)" + body + "}\n";
}

// The saves in an order that lets each link to rows saved before it. The
// workspace is new, so the rows' ids are known: colourways 1 and 2, BOM lines
// 1 to 3, operations 1 and 2.
std::string saves() {
  return put("colourways", R"({"colourways":[{"name":"Navy"},{"name":"Sand"}]})") +
         put("bom",
             R"({"actor_id":1,"bom":[{"line_code":"F-01","group_name":"fabric","component":"Twill","colourway_id":1},{"line_code":"F-02","group_name":"fabric","component":"Rib","colourway_id":2},{"line_code":"T-01","group_name":"thread","component":"Poly"}]})") +
         put("construction",
             R"({"construction":[{"op_no":10,"operation":"Join","thread_bom_line_id":3},{"op_no":20,"operation":"Hem"}]})") +
         put("callouts",
             R"({"callouts":[{"callout_code":"1","view":"front","feature":"Collar","construction_op_id":1,"bom_line_ids":[3,1]}]})") +
         put("poms",
             R"({"poms":[{"code":"A","name":"Chest","values":{"M":{"value":52,"display_value":"52"},"S":50}}]})") +
         put("artwork", R"({"artwork":[{"technique":"print","motif_name":"Wave"}]})") +
         put("details",
             R"({"actor_id":1,"fit_intent":"Relaxed","production_ratio":{"S":1,"M":2}})") +
         put("qc",
             R"({"checkpoints":[{"stage":"final","checkpoint":"Seams"}],"lab_tests":[{"test_name":"pH","requirement":"4-7","result_status":"pass"}]})") +
         put("schedule", R"({"schedule":[{"milestone":"Proto","planned_date":"2027-02-01"}]})");
}

// The setup inserts a pack but no version, so version 1 is made while the requests run. These two
// reads follow nine saves, which puts their replies at indexes 9 and 10.
const char* kRead = R"({"method":"GET","path":"/api/v1/tech-packs/1"})"
                    "\n"
                    R"({"method":"GET","path":"/api/v1/tech-packs/1/versions/1"})"
                    "\n";

TEST(SectionDriver, EverySectionIsSavedReadBackAndKeptBySendingItAgain) {
  testing::TempDir dir;
  driver(dir, "");
  // The size set holds S and M, the sizes that the measurements and the production ratio use.
  // Errors are folded into the output, so an empty result means that the four rows went in.
  EXPECT_EQ(
      testing::run_command(
          "sqlite3 " + testing::shell_quote((dir.path() / "loomaris.db").string()) + " " +
          testing::shell_quote(
              "INSERT INTO users (id, username, role, password_hash) VALUES (1, 'dara', "
              "'Designer', 'x'); INSERT INTO seasons (id, name) VALUES (1, 'Eid'); INSERT "
              "INTO styles (id, season_id, code, name) VALUES (1, 1, 'A', 'Polo'); INSERT "
              "INTO tech_packs (id, style_id, size_set_json) VALUES (1, 1, '[\"S\",\"M\"]');") +
          " 2>&1"),
      "");

  auto first = driver(dir, saves() + kRead);
  ASSERT_EQ(first.size(), 11u);
  // The closing brace belongs to the search text: it ties the match to the status that ends the
  // reply line, not to one somewhere inside a body.
  for (size_t i = 0; i < 9; ++i)
    EXPECT_NE(first[i].find(R"("status":200})"), std::string::npos) << first[i];
  Json view = json::parse_strict(first[9])["body"];
  EXPECT_EQ(view["bom"][0]["colourway_id"], 1);
  EXPECT_EQ(view["construction"][0]["thread_bom_line_id"], 3);
  EXPECT_EQ(view["callouts"][0]["construction_op_id"], 1);
  // The save sent [3,1]. The links come back in ascending order, not in the order sent.
  EXPECT_EQ(json::to_compact(view["callouts"][0]["bom_line_ids"]), "[1,3]");
  // M was sent as an object with a display text and S as the bare number 50, so only M has an
  // entry here.
  EXPECT_EQ(json::to_compact(view["poms"][0]["display_values"]), R"({"M":"52"})");
  EXPECT_EQ(view["details"]["fit_intent"], "Relaxed");
  EXPECT_EQ(view["lab_tests"][0]["result_status"], "pass");
  EXPECT_EQ(view["schedule"][0]["planned_date"], "2027-02-01");
  EXPECT_EQ(view["artwork"][0]["motif_name"], "Wave");
  Json snapshot = json::parse_strict(first[10])["body"];
  // The sealed snapshot must hold the same BOM as the live view, and both reads must name the same
  // seal. A save that changed rows without refreshing the seal would break one of the two.
  EXPECT_EQ(snapshot["snapshot"]["bom"], view["bom"]);
  EXPECT_EQ(snapshot["version"]["snapshot_hash"], view["version"]["snapshot_hash"]);

  // Sent again in the same order, nothing changes but the log and the time.
  auto again = driver(dir, saves() + kRead);
  ASSERT_EQ(again.size(), 11u);
  Json view_again = json::parse_strict(again[9])["body"];
  // `updated_at` moves with each save and has to go before the views are compared. The version
  // reply is compared whole, byte for byte, so nothing in it may depend on when the save ran.
  for (Json* v : {&view, &view_again}) v->erase("updated_at");
  EXPECT_EQ(json::to_compact(view_again), json::to_compact(view));
  EXPECT_EQ(again[10], first[10]);
}

}  // namespace
}  // namespace loomaris
