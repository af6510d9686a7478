// Creating a style's pack: what the request body may hold, what is refused
// before anything is written, and where the garment class of the starter
// content comes from.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

struct CreateBench {
  TestWorkspace ws;
  CreateBench() {
    db().exec(
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid'); INSERT INTO styles (id, season_id, "
        "code, name) VALUES (1, 1, 'A', 'Basic'), (2, 1, 'B', 'Kids Hoodie'); INSERT INTO users "
        "(id, username, role, password_hash) VALUES (5, 'mina', 'Merchandiser', 'x')");
  }
  db::Connection& db() { return ws.core().db; }
  ApiReply post(int64_t style, std::optional<Json> body) {
    return ws.call("POST", "/api/v1/styles/" + std::to_string(style) + "/tech-pack",
                   std::move(body));
  }
  std::string outcome(int64_t style, std::optional<Json> body) {
    ApiReply reply = post(style, std::move(body));
    if (reply.status == 201) return "201";
    return std::to_string(reply.status) + " " + testing::error_message(reply);
  }
  int64_t packs() { return db().query_int64("SELECT count(*) FROM tech_packs"); }
};

TEST(PackCreate, AnEmptyBodyMakesAnAiPackOnTheStarterSizes) {
  CreateBench bench;
  ApiReply reply = bench.post(1, Json::object());
  ASSERT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body["source"], "ai");
  EXPECT_EQ(json::to_compact(reply.body["size_set"]), R"(["S","M","L","XL","XXL"])");
  EXPECT_EQ(reply.body["base_size"], "M");
  EXPECT_EQ(reply.body["status"], "Draft");
  EXPECT_EQ(bench.db().query_opt_text("SELECT pack_json FROM tech_packs"), "{}");
  EXPECT_EQ(bench.db().query_opt_text("SELECT event_type FROM tech_pack_revisions ORDER BY id"),
            "created");
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT version_label || ' ' || change_summary FROM tech_pack_versions"),
            "v1 Working draft");
}

TEST(PackCreate, AGivenSizeSetIsKeptAndTheStarterPomsFitIt) {
  CreateBench bench;
  ApiReply reply = bench.post(1, Json{{"size_set", {"XS", "S"}}, {"source", 7}});
  ASSERT_EQ(reply.status, 201);
  EXPECT_EQ(json::to_compact(reply.body["size_set"]), R"(["XS","S"])");
  EXPECT_TRUE(reply.body["base_size"].is_null());
  EXPECT_EQ(reply.body["source"], "ai");
  // Every size of the set gets a value, graded from a base the set holds: the
  // later middle size "S" at its starter value, "XS" one step below it.
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT group_concat(size_label || '=' || value, ' ') FROM (SELECT size_label, "
                "value FROM tech_pack_pom_values v JOIN tech_pack_poms p ON p.id = v.pom_id WHERE "
                "p.name = 'Chest' ORDER BY size_label)"),
            "S=19.5 XS=18.5");
  EXPECT_EQ(bench.db().query_opt_text("SELECT base_size FROM tech_pack_poms WHERE name = 'Chest'"),
            "S");
}

TEST(PackCreate, RefusalsWriteNothing) {
  CreateBench bench;
  const struct {
    int64_t style;
    std::optional<Json> body;
    const char* outcome;
  } cases[] = {
      {1, std::nullopt, "400 request body must be a JSON object"},
      {1, Json::array(), "400 request body must be a JSON object"},
      {1, Json{{"size_set", Json::array({"S", 3})}},
       "400 field 'size_set' must be an array of strings"},
      {1, Json{{"size_set", nullptr}}, "400 field 'size_set' must be an array of strings"},
      {1, Json{{"source", "Human"}},
       "400 validation error: source must be one of ai, human, uploaded, got \"Human\""},
      {99, Json::object(), "404 style not found: id 99"},
      {1, Json{{"chart_id", 7}}, "404 size chart not found: id 7"},
      {1, Json{{"actor_id", 42}}, "404 user not found: id 42"},
      {1, Json{{"actor_id", 5}},
       "403 mina (Merchandiser) cannot edit a tech pack — editing belongs to the CEO, Project "
       "Manager, Designer and Pattern Master"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.outcome);
    EXPECT_EQ(bench.outcome(c.style, c.body), c.outcome);
    EXPECT_EQ(bench.packs(), 0);
  }
  // A job id that names no job fails on the foreign key.
  EXPECT_EQ(bench.post(1, Json{{"design_job_id", 5}}).status, 409);
  EXPECT_EQ(bench.packs(), 0);
}

TEST(PackCreate, AStyleHasOnePackOfRecord) {
  CreateBench bench;
  ASSERT_EQ(bench.outcome(1, Json{{"chart_id", 3.0}}), "201");
  EXPECT_TRUE(bench.db().query_opt_text("SELECT chart_id FROM tech_packs") == std::nullopt);
  const std::string before = *bench.db().query_opt_text(
      "SELECT group_concat(updated_at || snapshot_hash) FROM tech_packs, tech_pack_versions");
  EXPECT_EQ(bench.outcome(1, Json::object()),
            "409 conflict: style 1 already has a tech pack (one pack of record per style)");
  EXPECT_EQ(bench.packs(), 1);
  EXPECT_EQ(
      bench.db().query_opt_text("SELECT group_concat(updated_at || snapshot_hash) FROM tech_packs, "
                                "tech_pack_versions"),
      before);
}

TEST(PackCreate, TheChartsNameChoosesTheStarterButNotTheDocumentsClass) {
  CreateBench bench;
  ApiReply chart = bench.ws.call("POST", "/api/v1/size-charts",
                                 Json{{"name", "Polo block"}, {"sizes", {"S", "M"}}});
  ASSERT_EQ(chart.status, 201);
  ASSERT_EQ(bench.outcome(1, Json{{"chart_id", chart.body["id"]}}), "201");
  // The shirt table, which polo shares, has a collar length; the t-shirt's has none.
  EXPECT_EQ(
      bench.db().query_int64("SELECT count(*) FROM tech_pack_poms WHERE name = 'Collar length'"),
      1);
  ApiReply view = bench.ws.call("GET", "/api/v1/styles/1/tech-pack");
  ASSERT_EQ(view.status, 200);
  EXPECT_EQ(view.body["garment_class"], "tshirt");
}

// A chart with POM rows grades the pack: the working version holds the
// chart's POMs, so no starter POM is seeded over them.
TEST(PackCreate, AChartsPomRowsBecomeThePacksPoms) {
  CreateBench bench;
  ApiReply chart = bench.ws.call("POST", "/api/v1/size-charts",
                                 Json{{"name", "Polo block"}, {"sizes", {"S", "M"}}});
  ASSERT_EQ(chart.status, 201);
  bench.db().exec(
      "UPDATE size_charts SET poms_json = '[{\"name\":\"Chest\",\"code\":\"A\",\"grade\":1,"
      "\"base_value\":20},{\"name\":\"Length\",\"code\":\"B\"}]'");
  ASSERT_EQ(bench.outcome(1, Json{{"chart_id", chart.body["id"]}}), "201");
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT group_concat(code || ':' || name, ' ') FROM tech_pack_poms"),
            "A:Chest B:Length");
  // A chart whose POM rows are no list is refused before anything is written.
  CreateBench other;
  ApiReply broken =
      other.ws.call("POST", "/api/v1/size-charts", Json{{"name", "Broken"}, {"sizes", {"S", "M"}}});
  ASSERT_EQ(broken.status, 201);
  other.db().exec("UPDATE size_charts SET poms_json = '{}'");
  EXPECT_EQ(other.outcome(1, Json{{"chart_id", broken.body["id"]}}),
            "400 validation error: size chart \"Broken\" has no POM rows to copy");
  EXPECT_EQ(other.packs(), 0);
}

// A chart without POM rows leaves the pack to the starter POMs, which sit on
// the pack's own sizes in the chart's unit, graded from a base the pack is
// made in: the new-pack form and the design import alike, so nothing blocks
// a freeze on account of the POMs and a regrade finds its base.
TEST(PackCreate, StarterPomsSitOnTheChartsSizesInItsUnit) {
  const struct {
    const char* name;
    std::vector<std::string> sizes;
    std::optional<std::string> unit;
    std::optional<std::string> base_size;  // the pack's, as the form sends it
    const char* chest_base;
    const char* chest;  // size=value in the size set's order
  } cases[] = {
      {"38/40/42, from the middle size",
       {"38", "40", "42"},
       std::nullopt,
       std::nullopt,
       "40",
       "38=19.5 40=20.5 42=21.5"},
      {"38/40/42 in cm", {"38", "40", "42"}, "cm", std::nullopt, "40", "38=49.6 40=52.1 42=54.6"},
      {"38/40/42 from the pack's base size",
       {"38", "40", "42"},
       "in",
       "38",
       "38",
       "38=20.5 40=21.5 42=22.5"},
      {"30 to 36, the later of the two middle sizes",
       {"30", "32", "34", "36"},
       std::nullopt,
       std::nullopt,
       "34",
       "30=18.5 32=19.5 34=20.5 36=21.5"},
      {"S to XXL",
       {"S", "M", "L", "XL", "XXL"},
       "cm",
       "M",
       "M",
       "S=49.6 M=52.1 L=54.6 XL=57.1 XXL=59.6"},
      // Some of S to XXL: on a base the set holds, each size at its own value.
      {"L/XL/XXL", {"L", "XL", "XXL"}, std::nullopt, std::nullopt, "XL", "L=21.5 XL=22.5 XXL=23.5"},
      {"L/XL/XXL from the pack's base size",
       {"L", "XL", "XXL"},
       "in",
       "L",
       "L",
       "L=21.5 XL=22.5 XXL=23.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CreateBench bench;
    Json chart_body = {{"name", "Tee block"}, {"sizes", c.sizes}};
    if (c.unit) chart_body["unit"] = *c.unit;
    ApiReply chart = bench.ws.call("POST", "/api/v1/size-charts", chart_body);
    ASSERT_EQ(chart.status, 201);
    Json body = {{"chart_id", chart.body["id"]}, {"size_set", c.sizes}};
    if (c.base_size) body["base_size"] = *c.base_size;
    ASSERT_EQ(bench.outcome(1, body), "201");

    auto& db = bench.db();
    const std::string unit = c.unit.value_or("in");
    EXPECT_EQ(db.query_opt_text("SELECT measurement_unit FROM tech_packs"), unit);
    EXPECT_EQ(db.query_int64("SELECT count(*) FROM tech_pack_poms"), 10);
    EXPECT_EQ(db.query_int64("SELECT count(*) FROM tech_pack_poms WHERE unit <> ?1 OR "
                             "tolerance_unit <> ?1 OR base_size <> ?2",
                             unit, std::string(c.chest_base)),
              0);
    EXPECT_EQ(db.query_opt_text(
                  "SELECT group_concat(size_label || '=' || value, ' ') FROM (SELECT size_label, "
                  "value FROM tech_pack_pom_values v JOIN tech_pack_poms p ON p.id = v.pom_id "
                  "WHERE p.name = 'Chest' ORDER BY CAST(value AS REAL))"),
              c.chest);
    ApiReply view = bench.ws.call("GET", "/api/v1/styles/1/tech-pack");
    ASSERT_EQ(view.status, 200);
    for (const auto& blocker : view.body["validation"]["blockers"]) {
      EXPECT_NE(blocker["section"], "poms") << blocker.dump();
    }
    const int64_t pack = view.body["id"].get<int64_t>();
    ApiReply regraded =
        bench.ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/poms/regrade",
                      Json{{"code", "A"}});
    EXPECT_EQ(regraded.status, 200) << regraded.body.dump();
  }
}

TEST(PackCreate, AKidsStyleMakesOneOfEachSize) {
  CreateBench bench;
  ASSERT_EQ(bench.outcome(2, Json::object()), "201");
  EXPECT_EQ(
      bench.db().query_opt_text("SELECT production_ratio_json FROM tech_pack_version_details"),
      R"({"L":1,"M":1,"S":1,"XL":1,"XXL":1})");
}

}  // namespace
}  // namespace loomaris
