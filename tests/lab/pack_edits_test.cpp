// The header edit, the pack list, the regrade preview and the size chart
// application, each as a table of requests and what they answer and leave.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/chart_poms.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/sections/poms_section.hpp"
#include "lab/version_rows.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"
#include "text/number_text.hpp"

namespace loomaris {
namespace {

std::string answer(const ApiReply& reply) {
  return std::to_string(reply.status) + " " + testing::error_message(reply);
}

class PackEdits : public ::testing::Test {
 protected:
  void SetUp() override {
    pack = testing::insert_pack(db());
    version = lab::create_first_working_version(db(), pack);
    db().exec(
        "INSERT INTO size_charts (id, name, unit, sizes_json, poms_json, version) VALUES (7, "
        "'Men', 'cm', '[\"S\",\"M\",\"L\",\"XL\"]', '[]', 3)");
  }
  db::Connection& db() { return ws.core().db; }
  std::string path(const std::string& rest = "") {
    return "/api/v1/tech-packs/" + std::to_string(pack) + rest;
  }
  // The header columns as one text.
  std::string header() {
    return *db().query_opt_text(
        "SELECT COALESCE(chart_id, 'NULL') || '|' || size_set_json || '|' || pack_json || '|' || "
        "COALESCE(base_size, 'NULL') || '|' || COALESCE(measurement_condition, 'NULL') || '|' || "
        "COALESCE(compliance_mode, 'NULL') FROM tech_packs WHERE id = ?1",
        pack);
  }
  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t version = 0;
};

TEST_F(PackEdits, TheHeaderEditChecksEverythingBeforeWritingAnything) {
  const std::string start = header();
  EXPECT_EQ(start, R"(NULL|["S","M"]|{}|M|NULL|NULL)");
  struct Case {
    const char* body;
    const char* answer;
    const char* header;  // after the request
  } cases[] = {
      {R"({})", "200 ", R"(NULL|["S","M"]|{}|M|NULL|NULL)"},
      {R"({"chart_id":7,"size_set":[],"pack":null,"base_size":12,"measurement_condition":"flat","compliance_mode":"local"})",
       "200 ", R"(7|[]|null|NULL|flat|local)"},
      {R"({"chart_id":"7","size_set":["", "S", "S"],"pack":{"b":1.0,"a":[]},"base_size":"","compliance_mode":null})",
       "200 ", R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      {R"({"chart_id":7.5})", "200 ", R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      // Refusals leave every column as it was, those before the refused one too.
      {R"({"chart_id":7,"size_set":["S"],"base_size":"L","compliance_mode":"Export"})",
       "400 validation error: compliance_mode must be one of export, local, none, got \"Export\"",
       R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      {R"({"chart_id":7,"size_set":["S",3]})", "400 field 'size_set' must be an array of strings",
       R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      {R"({"size_set":null})", "400 field 'size_set' must be an array of strings",
       R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      {R"({"base_size":"L","chart_id":404})", "409 ",
       R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
      {R"([1])", "400 request body must be a JSON object",
       R"(NULL|["","S","S"]|{"a":[],"b":1.0}||flat|NULL)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    db().exec("UPDATE tech_packs SET updated_at = 'before'");
    auto reply = ws.call("PUT", path(), json::parse_strict(c.body));
    std::string got = answer(reply);
    EXPECT_EQ(got.substr(0, std::string(c.answer).size()), c.answer);
    EXPECT_EQ(header(), c.header);
    EXPECT_EQ(lab::require_tech_pack(db(), pack).updated_at == "before", reply.status != 200);
    if (reply.status == 200) {
      EXPECT_EQ(reply.body["id"], pack);
    }
  }
  // The edit writes no revision and leaves the working version's seal alone.
  EXPECT_TRUE(lab::list_tech_pack_revisions(db(), pack).empty());
  // A bad size set wins over a pack that does not exist; then the pack, then the lock.
  EXPECT_EQ(answer(ws.call("PUT", "/api/v1/tech-packs/404", Json{{"size_set", 1}})),
            "400 field 'size_set' must be an array of strings");
  EXPECT_EQ(answer(ws.call("PUT", "/api/v1/tech-packs/404", Json{{"compliance_mode", "x"}})),
            "404 tech pack not found: id 404");
}

TEST_F(PackEdits, TheListFiltersAndOrders) {
  db().exec(
      "INSERT INTO seasons (id, name) VALUES (2, 'Winter'); INSERT INTO styles (id, season_id, "
      "code, name) VALUES (10, 2, 'HD-1', 'Hooded Shirt'), (11, 2, 'x_y', 'Ärmel'), (12, 2, "
      "'ZZ', 'Polo')");
  for (int style : {10, 11, 12}) {
    db().execute("INSERT INTO tech_packs (style_id, status, updated_at) VALUES (?1, ?2, ?3)", style,
                 style == 12 ? "PP Approved" : "Draft", style == 11 ? "2020" : "2030");
  }
  auto ids = [&](const std::string& query) {
    auto reply = ws.call("GET", "/api/v1/tech-packs" + query);
    std::vector<int64_t> out;
    if (reply.status != 200) return std::vector<int64_t>{-reply.status};
    for (const auto& row : reply.body["tech_packs"]) out.push_back(row["style_id"]);
    return out;
  };
  // Listing makes the working versions the packs lack (touching their times).
  EXPECT_EQ(ids("").size(), 4u);
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_versions"), 4);
  // The packs of 10 and 12 share their time: the higher id first.
  db().exec(
      "UPDATE tech_packs SET updated_at = CASE style_id WHEN 11 THEN '2020' WHEN 1 THEN '2010' "
      "ELSE '2030' END");
  const std::pair<const char*, std::vector<int64_t>> cases[] = {
      {"?season=2", {12, 10, 11}},
      {"?season=+2&status=Draft", {10, 11}},
      {"?status=draft", {}},
      {"?q=%20SHIRT%20", {}},  // no percent-decoding: the text is taken raw
      {"?q=  SHIRT ", {10}},
      {"?q=_", {12, 10, 11, 1}},
      {"?q=x_y", {11}},
      {"?q=ärmel", {}},  // the database folds ASCII letters only
      {"?q=%25&season=-0", {}},
      {"?q=   ", {12, 10, 11, 1}},
      {"?season=abc", {-400}},
      {"?season=", {-400}},
      {"?season=+", {-400}},
  };
  for (const auto& [query, expected] : cases) {
    auto got = ids(query);
    if (std::string(query) == "?q=_" || std::string(query) == "?q=   ") {
      std::sort(got.begin(), got.end());
      auto want = expected;
      std::sort(want.begin(), want.end());
      EXPECT_EQ(got, want) << query;
    } else {
      EXPECT_EQ(got, expected) << query;
    }
  }
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/tech-packs?season=abc")),
            "invalid season filter: abc");

  // One row: the pack, its style, its working version and the counts of its findings.
  db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", pack);
  auto reply = ws.call("GET", "/api/v1/tech-packs?season=1");
  ASSERT_EQ(reply.body["tech_packs"].size(), 1u);
  const Json& row = reply.body["tech_packs"][0];
  EXPECT_EQ(row.size(), 15u);
  EXPECT_EQ(row["id"], pack);
  EXPECT_EQ(row["locked"], true);
  EXPECT_EQ(row["style_code"], "ST-1");
  EXPECT_EQ(row["season_id"], 1);
  EXPECT_EQ(row["version_id"], version);
  EXPECT_EQ(row["version_label"], "v1");
  EXPECT_TRUE(row["chart_name"].is_null());
  EXPECT_EQ(row["blockers"], 0);
  EXPECT_EQ(row["warnings"], 7);
}

TEST_F(PackEdits, TheRegradePreviewStoresNothing) {
  db().exec("UPDATE tech_packs SET size_set_json = '[\"S\",\"M\",\"L\",\"XL\",\"XXL\"]'");
  db().execute(
      "INSERT INTO tech_pack_poms (version_id, code, name, base_size, grade_value) VALUES (?1, "
      "'CH', 'Chest', 'M', 1.0), (?1, 'NG', 'No grade', 'M', NULL), (?1, 'OFF', 'Off', '4XL', 1)",
      version);
  db().exec(
      "INSERT INTO tech_pack_pom_values (pom_id, size_label, value) SELECT id, 'M', 20 FROM "
      "tech_pack_poms WHERE code IN ('CH', 'NG')");
  struct Case {
    const char* body;
    const char* answer;  // the values object on success
  } cases[] = {
      {R"({"code":"CH"})",
       R"({"base_size":"M","base_value":20.0,"code":"CH","grade_value":1.0,"values":{"L":21.0,"M":20.0,"S":19.0,"XL":22.0,"XXL":23.0}})"},
      {R"({"code":"CH","grade_value":0.5,"base_value":30})",
       R"({"base_size":"M","base_value":30.0,"code":"CH","grade_value":0.5,"values":{"L":30.5,"M":30.0,"S":29.5,"XL":31.0,"XXL":31.5}})"},
      {R"({"code":"NG","grade_value":true})",
       "400 validation error: POM NG has no grade value to regrade with"},
      // Texts read as a chart's cells do: a fraction is its number, anything else is refused.
      {R"({"code":"CH","grade_value":"1/2","base_value":"20 1/2"})",
       R"({"base_size":"M","base_value":20.5,"code":"CH","grade_value":0.5,"values":{"L":21.0,"M":20.5,"S":20.0,"XL":21.5,"XXL":22.0}})"},
      {R"({"code":"NG","grade_value":"half"})",
       "400 validation error: grade_value must be a number such as 0.5 or 1/2, got \"half\""},
      {R"({"code":"OFF","base_value":1,"grade_value":1})",
       "400 validation error: POM OFF base size 4XL is not in the pack's size set"},
      {R"({"code":"OFF","grade_value":1})",
       "400 validation error: POM OFF has no value at its base size 4XL to regrade from"},
      // The base the row shows, saved or not: the body's base size moves it.
      {R"({"code":"OFF","base_size":"L","base_value":10,"grade_value":1})",
       R"({"base_size":"L","base_value":10.0,"code":"OFF","grade_value":1.0,"values":{"L":10.0,"M":9.0,"S":8.0,"XL":11.0,"XXL":12.0}})"},
      {R"({"code":"CH","base_size":"S"})",
       "400 validation error: POM CH has no value at its base size S to regrade from"},
      {R"({"code":"CH","base_size":"4XL","base_value":1})",
       "400 validation error: POM CH base size 4XL is not in the pack's size set"},
      {R"({"code":"CH","base_size":7})",
       R"({"base_size":"M","base_value":20.0,"code":"CH","grade_value":1.0,"values":{"L":21.0,"M":20.0,"S":19.0,"XL":22.0,"XXL":23.0}})"},
      {R"({"code":"ch"})", "400 validation error: this pack has no POM with code ch"},
      {R"({"code":" "})", "400 missing or empty field: code"},
      {R"("x")", "400 request body must be a JSON object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto reply = ws.call("POST", path("/poms/regrade"), json::parse_strict(c.body));
    if (reply.status == 200) {
      EXPECT_EQ(reply.body, json::parse_strict(c.answer));
    } else {
      EXPECT_EQ(answer(reply), c.answer);
    }
  }
  db().exec("UPDATE tech_packs SET size_set_json = '[]'");
  EXPECT_EQ(answer(ws.call("POST", path("/poms/regrade"), Json{{"code", "zz"}})),
            "400 validation error: the pack has no size set to grade across");
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_pom_values"), 2);
}

// Chart rows read into inputs: a table of rows on the labels S, M, L, XL.
TEST_F(PackEdits, ChartRowsReadIntoInputs) {
  struct Case {
    const char* row;
    const char* values;  // label=value pairs in byte order of the label
  } cases[] = {
      {R"({"name":"Chest","grade":1,"base_value":20})", "L=20 M=19 S=18 XL=21"},
      {R"({"name":"Chest","grade":1,"base_value":20,"base_size":"M"})", "L=21 M=20 S=19 XL=22"},
      {R"({"name":"Chest","grade":0.5,"value":20,"base_size":"M"})", "L=20.5 M=20 S=19.5 XL=21"},
      {R"({"name":"Chest","grade":1,"base_value":20,"base_size":"m"})", ""},
      {R"({"name":"Chest","base_value":20,"value":3})", ""},
      {R"({"name":"Chest","grade_value":1,"base_value":20})", ""},
      {R"({"name":"Chest","values":[20,"x",22]})", "L=22 S=20"},
      {R"({"name":"Chest","values":{"XXS":10,"M":"x"}})", "XXS=10"},
      {R"({"name":"Chest","values":"no","vals":[1,2,3,4,5]})", "L=3 M=2 S=1 XL=4"},
      {R"({"name":"Chest","values":[],"vals":[1]})", ""},
  };
  for (const auto& c : cases) {
    seasons::SizeChart chart;
    chart.name = "Men";
    chart.unit = "cm";
    chart.sizes = {"S", "M", "L", "XL"};
    chart.poms = Json::array({json::parse_strict(c.row)});
    auto inputs = lab::decode_pom_inputs(chart);
    ASSERT_EQ(inputs.size(), 1u);
    std::string got;
    for (const auto& [label, value] : inputs[0].values) {
      if (!got.empty()) got += ' ';
      got += label + "=" + text::double_to_display_text(value.value);
    }
    EXPECT_EQ(got, c.values) << c.row;
  }
  // Codes, defaults and the grade flag.
  seasons::SizeChart chart;
  chart.name = "Kids \"K\"";
  chart.unit = "in";
  chart.sizes = {"S", "M"};
  chart.poms = json::parse_strict(
      R"([{"name":"A","code":"Z9"},{"name":"B","code":" ","grade":2,"unit":"","method":"flat","tolerance":0.5,"tolerance_value":9,"half_measure":true,"pom_kind":"body"},{"name":"C","graded":false,"grade":1}])");
  auto inputs = lab::decode_pom_inputs(chart);
  ASSERT_EQ(inputs.size(), 3u);
  EXPECT_EQ(inputs[0].code, "Z9");
  EXPECT_EQ(inputs[0].unit, "in");
  EXPECT_EQ(inputs[0].base_size, "M");
  EXPECT_FALSE(inputs[0].graded);
  EXPECT_EQ(inputs[1].code, "B");
  EXPECT_EQ(inputs[1].unit, "");
  EXPECT_TRUE(inputs[1].graded);
  EXPECT_EQ(inputs[1].tolerance_value, 0.5);
  EXPECT_EQ(inputs[1].sort_order, 1);
  EXPECT_TRUE(inputs[1].half_measure);
  EXPECT_EQ(inputs[2].code, "C");
  EXPECT_FALSE(inputs[2].graded);
  chart.poms = Json::array();
  for (int i = 0; i < 703; ++i) chart.poms.push_back(Json{{"name", "p"}});
  inputs = lab::decode_pom_inputs(chart);
  EXPECT_EQ(inputs[25].code, "Z");
  EXPECT_EQ(inputs[26].code, "AA");
  EXPECT_EQ(inputs[51].code, "AZ");
  EXPECT_EQ(inputs[52].code, "BA");
  EXPECT_EQ(inputs[701].code, "ZZ");
  EXPECT_EQ(inputs[702].code, "AAA");

  chart.poms = json::parse_strict(R"([{"name":"a"},{"name":"b"},{"code":"C"}])");
  EXPECT_EQ(testing::failure_text([&] { lab::decode_pom_inputs(chart); }),
            "400 validation: validation error: size chart \"Kids \"K\"\" POM row 3 has no name");
  chart.poms = Json::object();
  EXPECT_EQ(testing::failure_text([&] { lab::decode_pom_inputs(chart); }),
            "400 validation: validation error: size chart \"Kids \"K\"\" has no POM rows to copy");
}

TEST_F(PackEdits, ApplyingAChartReplacesOrMerges) {
  db().exec(
      "UPDATE size_charts SET poms_json = '[{\"name\":\"Chest\",\"code\":\"A\",\"grade\":1,"
      "\"base_value\":20},{\"name\":\"Length\",\"code\":\"B\"},{\"name\":\"Hem\",\"code\":\"C\"}]"
      "'");
  db().execute(
      "INSERT INTO tech_pack_poms (version_id, code, name, sort_order) VALUES (?1, 'B', 'Mine', "
      "5), (?1, 'a', 'lower', 9)",
      version);
  auto codes = [&] {
    std::string out;
    for (const auto& pom : lab::load_version_poms(db(), version)) {
      out += pom.code + ":" + pom.name + ":" + std::to_string(pom.sort_order) + " ";
    }
    return out;
  };
  auto merged = ws.call("POST", path("/apply-chart"), Json{{"chart_id", 7}, {"mode", "merge"}});
  ASSERT_EQ(merged.status, 200) << testing::error_message(merged);
  EXPECT_EQ(codes(), "A:Chest:0 C:Hem:2 B:Mine:5 a:lower:9 ");
  EXPECT_EQ(merged.body["chart_id"], 7);
  EXPECT_EQ(merged.body["version"]["chart_name"], "Men");
  EXPECT_EQ(merged.body["version"]["chart_version"], 3);
  auto last = lab::list_tech_pack_revisions(db(), pack).back();
  EXPECT_EQ(last.note, "Size chart applied: Men (chart v3)");
  EXPECT_EQ(
      last.field_summary,
      json::parse_strict(R"({"chart_id":7,"chart_version":3,"poms_copied":2,"section":"chart"})"));
  EXPECT_EQ(last.snapshot_hash, lab::load_tech_pack_version(db(), version)->snapshot_hash);

  ASSERT_EQ(ws.call("POST", path("/apply-chart"), Json{{"chart_id", 7}, {"mode", 5}}).status, 200);
  EXPECT_EQ(codes(), "A:Chest:0 B:Length:1 C:Hem:2 ");

  // Two rows with one code: refused on the unique code, the POMs as they were,
  // and nothing else of the request written either.
  db().exec(
      "UPDATE size_charts SET version = 4, poms_json = '[{\"name\":\"x\",\"code\":\"B\","
      "\"vals\":[1,1,1,1]},{\"name\":\"y\"}]'");
  const size_t revisions = lab::list_tech_pack_revisions(db(), pack).size();
  EXPECT_EQ(ws.call("POST", path("/apply-chart"), Json{{"chart_id", 7}}).status, 409);
  EXPECT_EQ(codes(), "A:Chest:0 B:Length:1 C:Hem:2 ");
  EXPECT_EQ(lab::list_tech_pack_revisions(db(), pack).size(), revisions);
  EXPECT_EQ(lab::load_tech_pack_version(db(), version)->chart_version, 3);

  const std::pair<Json, const char*> refusals[] = {
      {Json{{"chart_id", 7}, {"mode", "Merge"}},
       "400 validation error: mode must be \"replace\" or \"merge\", got \"Merge\""},
      {Json{{"chart_id", 7.0}}, "400 missing or non-integer field: chart_id"},
      {Json{{"chart_id", 404}}, "404 size chart not found: id 404"},
  };
  for (const auto& [body, expected] : refusals) {
    EXPECT_EQ(answer(ws.call("POST", path("/apply-chart"), body)), expected);
  }
  EXPECT_EQ(answer(ws.call("POST", "/api/v1/tech-packs/404/apply-chart",
                           Json{{"chart_id", 7}, {"mode", "x"}})),
            "400 validation error: mode must be \"replace\" or \"merge\", got \"x\"");
}

// A chart whose rows, those the apply writes, store values only under sizes
// the pack lacks would leave the pack's own sizes empty, and a pack's sizes
// stay: refused in either mode, naming the sizes those rows hold a value for
// and the pack's, with the pack exactly as it was (its POMs, values, chart
// link, unit, snapshot and revisions, read through the sqlite3 shell). A row
// a merge skips (its code held) counts for nothing. A chart holding no value
// (names only, no rows) applies: a replace leaves names only or no POM, a
// merge adds what it lacks. A value on one of the pack's sizes, or a pack
// without sizes yet, takes any chart.
TEST_F(PackEdits, AChartStoringValuesOnlyOffThePacksSizesIsRefused) {
  db().exec(
      "INSERT INTO size_charts (id, name, unit, sizes_json, poms_json, version) VALUES (8, "
      "'Women', 'cm', '[]', '[]', 1)");
  const auto everything = [&] {
    return testing::workspace_sqlite(
        ws.dir(),
        "SELECT * FROM tech_pack_poms ORDER BY id; SELECT * FROM tech_pack_pom_values ORDER BY "
        "id; SELECT chart_id, size_set_json, measurement_unit, updated_at FROM tech_packs; "
        "SELECT chart_id, chart_version, chart_name, snapshot_hash FROM tech_pack_versions; "
        "SELECT count(*) FROM tech_pack_revisions;");
  };
  // The version's POMs as "code:name[size=value…]", in their order.
  const auto poms = [&] {
    std::string out;
    for (const auto& pom : lab::load_version_poms(db(), version)) {
      out += (out.empty() ? "" : " ") + pom.code + ":" + pom.name + "[";
      std::string cells;
      for (const auto& [size, cell] : pom.values) {
        cells += (cells.empty() ? "" : ",") + size + "=" + text::double_to_display_text(cell);
      }
      out += cells + "]";
    }
    return out;
  };
  const char* graded = R"([{"name":"Bust","code":"B","grade":2,"base_value":90}])";
  const char* refused =
      "size chart \"Women\" has none of this pack's sizes — the chart's sizes are ";
  const struct {
    const char* chart_sizes;
    const char* pack_sizes;
    const char* mode;
    const char* refusal;         // none: applied, leaving `after`
    const char* poms = nullptr;  // none: one row graded around the middle label
    const char* after = nullptr;
  } cases[] = {
      {R"(["38","40","42"])", R"(["S","M"])", "replace", "38, 40, 42; the pack's are S, M"},
      {R"(["38","40","42"])", R"(["S","M"])", "merge", "38, 40, 42; the pack's are S, M"},
      {R"(["s","m"])", R"(["S","M"])", "replace", "s, m; the pack's are S, M"},
      {R"(["M","L","XL"])", R"(["S","M"])", "replace", nullptr, nullptr, "B:Bust[L=90,M=88,XL=92]"},
      {R"(["38","40","42"])", R"([])", "merge", nullptr, nullptr,
       "A:Chest[M=21,S=20] B:Bust[38=88,40=90,42=92]"},
      // The pack's labels, but values only elsewhere.
      {R"(["S","M","L"])", R"(["S","M"])", "replace", "L; the pack's are S, M",
       R"([{"name":"Bust","values":{"L":44,"S":" ","M":"tbc"}},{"name":"Hem","values":[null]}])"},
      {R"(["38"])", R"(["S","M"])", "replace", "38, XS; the pack's are S, M",
       R"([{"name":"Bust","values":{"38":20,"XS":19}}])"},
      // No value at all: names only, a grade around no label, no rows.
      {R"(["S","M"])", R"(["S","M"])", "merge", nullptr,
       R"([{"name":"Bust","values":{}},{"name":"Hem","vals":["", null]}])",
       "A:Chest[M=21,S=20] B:Hem[]"},
      {R"(["S","M"])", R"(["S","M"])", "merge", nullptr,
       R"([{"name":"Chest","code":"A"},{"name":"Hem","code":"H","values":{"S":" "}}])",
       "A:Chest[M=21,S=20] H:Hem[]"},
      {R"(["S","M"])", R"(["S","M"])", "replace", nullptr,
       R"([{"name":"Bust","base_size":"XL","grade":2,"base_value":90}])", "A:Bust[]"},
      {R"([])", R"(["S","M"])", "replace", nullptr, nullptr, "B:Bust[]"},
      {R"(["S","M"])", R"(["S","M"])", "replace", nullptr, "[]", ""},
      {R"(["S","M"])", R"(["S","M"])", "merge", nullptr, "[]", "A:Chest[M=21,S=20]"},
      // A merge writes only the codes the version lacks: a held code's values
      // elsewhere add nothing; a new code's values elsewhere are refused, named
      // without the held code's.
      {R"(["38","40"])", R"(["S","M"])", "merge", nullptr,
       R"([{"name":"Chest","code":"A","vals":[80,82]}])", "A:Chest[M=21,S=20]"},
      {R"(["38","40"])", R"(["S","M"])", "replace", "38, 40; the pack's are S, M",
       R"([{"name":"Chest","code":"A","vals":[80,82]}])"},
      {R"(["S","M","L"])", R"(["S","M"])", "merge", "XL; the pack's are S, M",
       R"([{"name":"Chest","code":"A","vals":[80,82]},{"name":"Hem","values":{"XL":3}}])"},
      // One value on one of the pack's sizes, in any form the chart keeps.
      {R"(["S","M","L"])", R"(["S","M"])", "replace", nullptr,
       R"([{"name":"Bust","values":{"L":44}},{"name":"Hem","values":{"M":"20 1/2"}}])",
       "A:Bust[L=44] B:Hem[M=20.5]"},
      {R"(["S","M"])", R"(["S","M"])", "merge", nullptr,
       R"([{"name":"Bust","code":"B","vals":[null,30]}])", "A:Chest[M=21,S=20] B:Bust[M=30]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chart_sizes) + " on " + c.pack_sizes + " " + c.mode + " " +
                 (c.poms ? c.poms : "graded"));
    // The version holds Chest (A) with S 20 and M 21 before each case.
    lab::delete_version_poms(db(), version);
    db().execute(
        "INSERT INTO tech_pack_poms (version_id, code, name, sort_order) VALUES (?1, 'A', "
        "'Chest', 0)",
        version);
    db().execute(
        "INSERT INTO tech_pack_pom_values (pom_id, size_label, value) VALUES (?1, 'S', 20), (?1, "
        "'M', 21)",
        db().last_insert_rowid());
    db().execute("UPDATE size_charts SET sizes_json = ?1, poms_json = ?2 WHERE id = 8",
                 std::string(c.chart_sizes), std::string(c.poms ? c.poms : graded));
    db().execute("UPDATE tech_packs SET size_set_json = ?1 WHERE id = ?2",
                 std::string(c.pack_sizes), pack);
    const std::string before = everything();
    ApiReply reply = ws.call("POST", path("/apply-chart"), Json{{"chart_id", 8}, {"mode", c.mode}});
    if (c.refusal) {
      EXPECT_EQ(answer(reply), std::string("400 validation error: ") + refused + c.refusal);
      EXPECT_EQ(everything(), before);
    } else {
      ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
      EXPECT_EQ(reply.body["chart_id"], 8);
      EXPECT_EQ(poms(), c.after);
    }
  }
}

}  // namespace
}  // namespace loomaris
