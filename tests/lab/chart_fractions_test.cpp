// A size chart as the Size Charts screen keeps it (values typed as fractions,
// grades as text) meeting a pack: applied to a pack and made into a new pack,
// every value and grade is kept with its typed form, read back through the
// sqlite3 shell; a cell that holds no number is named in the reply.
#include <gtest/gtest.h>

#include <string>

#include "json/canonical_writer.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// Three rows on S, M, L, XL: values by size (fractions of each form among the
// numbers), a graded row whose grade and base are texts, and an older row
// whose `vals` list holds fractions too.
constexpr const char* kChartPoms =
    R"([{"code":"A","name":"Body length","grade":"1/2","values":{"S":27,"M":"27 1/2","L":28,"XL":"28-1/2"}},)"
    R"({"code":"B","name":"Sleeve","grade":"1/4","base_size":"M","base_value":"8 1/4"},)"
    R"({"code":"C","name":"Chest","grade":"1","tolerance":"1/2","vals":["19½","20 ½",21,"21 1/2"]}])";

// Every stored value of the version: code, grade, tolerance, size, value, display.
std::string stored_values(const testing::TestWorkspace& ws, int64_t version) {
  return testing::workspace_sqlite(
      ws.dir(),
      "SELECT p.code, p.grade_value, quote(p.tolerance_value), v.size_label, v.value, "
      "quote(v.display_value) FROM tech_pack_poms p JOIN tech_pack_pom_values v ON v.pom_id = "
      "p.id WHERE p.version_id = " +
          std::to_string(version) + " ORDER BY p.sort_order, v.size_label;");
}

constexpr const char* kStored =
    "A|0.5|NULL|L|28.0|NULL\n"
    "A|0.5|NULL|M|27.5|'27 1/2'\n"
    "A|0.5|NULL|S|27.0|NULL\n"
    "A|0.5|NULL|XL|28.5|'28-1/2'\n"
    "B|0.25|NULL|L|8.5|NULL\n"
    "B|0.25|NULL|M|8.25|NULL\n"
    "B|0.25|NULL|S|8.0|NULL\n"
    "B|0.25|NULL|XL|8.75|NULL\n"
    "C|1.0|0.5|L|21.0|NULL\n"
    "C|1.0|0.5|M|20.5|'20 ½'\n"
    "C|1.0|0.5|S|19.5|'19½'\n"
    "C|1.0|0.5|XL|21.5|'21 1/2'\n";

class ChartFractions : public ::testing::Test {
 protected:
  void SetUp() override {
    pack = testing::insert_pack(db(), 1, R"(["S","M","L","XL"])");
    version = lab::create_first_working_version(db(), pack);
    db().execute(
        "INSERT INTO size_charts (id, name, unit, sizes_json, poms_json, version) VALUES (7, "
        "'Men', 'in', '[\"S\",\"M\",\"L\",\"XL\"]', ?1, 2)",
        std::string(kChartPoms));
  }
  db::Connection& db() { return ws.core().db; }
  ApiReply apply(const char* mode = "replace") {
    return ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/apply-chart",
                   Json{{"chart_id", 7}, {"mode", mode}});
  }
  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t version = 0;
};

TEST_F(ChartFractions, ApplyingKeepsEveryValueAndGrade) {
  ApiReply reply = apply();
  ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  EXPECT_EQ(stored_values(ws, version), kStored);
  EXPECT_EQ(reply.body["chart_cells_left_out"], Json::array());
  // The view shows the typed forms beside the numbers.
  EXPECT_EQ(json::to_compact(reply.body["poms"][0]["display_values"]),
            R"({"M":"27 1/2","XL":"28-1/2"})");
}

TEST_F(ChartFractions, ANewPackFromTheChartKeepsThemToo) {
  db().exec("INSERT INTO styles (id, season_id, code, name) VALUES (40, 1, 'TEE-9', 'Tee')");
  ApiReply made = ws.call("POST", "/api/v1/styles/40/tech-pack",
                          Json{{"chart_id", 7}, {"size_set", {"S", "M", "L", "XL"}}});
  ASSERT_EQ(made.status, 201) << testing::error_message(made);
  const int64_t made_version = made.body["current_version_id"].get<int64_t>();
  EXPECT_EQ(stored_values(ws, made_version), kStored);
}

// An older chart with cells that are no number: the rest is applied, and the
// reply names each cell left out, in row order.
TEST_F(ChartFractions, CellsThatAreNoNumberAreNamed) {
  db().exec(
      "UPDATE size_charts SET poms_json = '[{\"code\":\"A\",\"name\":\"Body length\",\"grade\":"
      "\"half\",\"values\":{\"S\":27,\"M\":\"abc\",\"L\":\"  \",\"XL\":\"1/0\"}},{\"code\":\"B\","
      "\"name\":\"Sleeve\",\"vals\":[\"8 1/4\",\"n/a\"]}]'");
  ApiReply reply = apply();
  ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  EXPECT_EQ(reply.body["chart_cells_left_out"],
            (Json{"Body length, grade: \"half\"", "Body length, size M: \"abc\"",
                  "Body length, size XL: \"1/0\"", "Sleeve, size M: \"n/a\""}));
  EXPECT_EQ(testing::workspace_sqlite(
                ws.dir(),
                "SELECT p.code, quote(p.grade_value), p.graded, v.size_label, v.value, "
                "quote(v.display_value) FROM tech_pack_poms p JOIN tech_pack_pom_values v ON "
                "v.pom_id = p.id ORDER BY p.sort_order, v.size_label;"),
            "A|NULL|0|S|27.0|NULL\nB|NULL|0|S|8.25|'8 1/4'\n");
  // In merge mode nothing is copied, and the cells are named all the same.
  reply = apply("merge");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["chart_cells_left_out"].size(), 4u);
}

}  // namespace
}  // namespace loomaris
