// Importing a Studio design into the Lab: a new style and pack stocked once
// for the design's garment and fabric, the picture as its cover, the reuse of
// a style's pack, a job imported twice, and the refusals.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "lab/ai_pack_fixture.hpp"
#include "lab/design_import.hpp"

namespace loomaris {
namespace {

using testing::AiPackBench;

// Posts Studio designs to the Lab's import endpoint and checks both the reply and the rows left in
// the workspace database. A reply alone can't show that a repeat wrote nothing or that a refusal
// left no style behind, so the tests also read styles, packs, asset links and revisions through
// SQL. A test that imports starts on its own bench, which makes whole-table counts meaningful;
// within it the requests build on each other, so their order matters. The prompt parser is also
// tested directly, without a bench.
struct ImportBench : AiPackBench {
  ApiReply import(Json body) { return ws.call("POST", "/api/v1/lab/import", std::move(body)); }
  // Reads one pack as "code|name|design job". In SQL, joining text with NULL gives NULL, so the
  // job id goes through COALESCE; without it a pack with no design job would lose its code and
  // name here too. An id with no pack gives an empty string.
  std::string pack_row(int64_t pack) {
    return db()
        .query_opt_text(
            "SELECT s.code || '|' || s.name || '|' || COALESCE(p.design_job_id, 'NULL') FROM "
            "tech_packs p JOIN styles s ON s.id = p.style_id WHERE p.id = ?1",
            pack)
        .value_or("");
  }
  // Covers the links of every pack in the database, not of one. The rows are joined without an
  // ORDER BY, so compare the whole string only while a single link exists; with more, the tests
  // count rows instead.
  std::string covers() {
    return db()
        .query_opt_text(
            "SELECT group_concat(a.job_id || ':' || a.kind || ':' || l.role, ' ') FROM "
            "tech_pack_assets l JOIN assets a ON a.id = l.asset_id")
        .value_or("");
  }
};

// The rows fix the parser's edges: the "fabric:" key is matched in lower case, the first such
// section wins, and blank items between commas are skipped. An item that mentions GSM is never
// taken as the fabric or the composition, even when its number can't be read, and a later
// unreadable weight clears an earlier good one, as in "200 gsm, heavy GSM".
TEST(DesignImport, FabricFactsOfAPrompt) {
  const struct {
    const char* prompt;
    const char* facts;  // fabric|gsm|composition, "-" for none
  } cases[] = {
      {"polo | fabric: Single jersey, 180 GSM, 100% cotton", "Single jersey|180.0|100% cotton"},
      {"polo", "-|-|-"},
      {"polo | Fabric: Pique", "-|-|-"},
      {"x | fabric: Pique, 220gsm", "Pique|220.0|-"},
      {"x | fabric: Twill, heavy GSM", "Twill|-|-"},
      {"x | fabric: Twill, 200 gsm, heavy GSM", "Twill|-|-"},
      {"x | fabric: Jersey, cotton blend, 100% cotton", "Jersey|-|100% cotton"},
      {"x | fabric: Jersey, Rib, Cotton rich", "Jersey|-|Cotton rich"},
      {"x | fabric: Jersey, Rib, Interlock", "Jersey|-|Rib"},
      {"x | fabric: , Poplin ,, 1.2e2 GSM", "Poplin|120.0|-"},
      {"x | fabric: Satin | fabric: Denim", "Satin|-|-"},
      {"x | fabric: nan gsm", "-|-|-"},
  };
  for (const auto& c : cases) {
    lab::PromptFabric f = lab::parse_prompt_fabric(c.prompt);
    std::string gsm = "-";
    // Writing the weight as JSON keeps it visibly a floating-point number: 180 comes out as
    // "180.0", so the table has to spell whole weights that way.
    if (f.gsm) gsm = json::to_compact(Json(*f.gsm));
    EXPECT_EQ(f.fabric.value_or("-") + "|" + gsm + "|" + f.composition.value_or("-"), c.facts)
        << c.prompt;
  }
}

TEST(DesignImport, ANewPackIsStockedOnceForTheDesignsGarmentAndFabric) {
  ImportBench bench;
  const int64_t job =
      bench.done_job("Relaxed top | fabric: Loopback terry, 320 GSM, 100% cotton", "hoodie");
  // No style_code or style_name is sent, so both must be derived: the code from the job id and the
  // name from the prompt text before the first bar.
  ApiReply reply = bench.import(Json{{"job_id", job}, {"season_id", 1}});
  ASSERT_EQ(reply.status, 201) << testing::error_message(reply);
  EXPECT_EQ(reply.body["already_imported"], false);
  EXPECT_EQ(reply.body["reused_pack"], false);
  EXPECT_EQ(reply.body["style"]["code"], "DSN-" + std::to_string(job));
  EXPECT_EQ(reply.body["style"]["name"], "Relaxed top");
  const int64_t pack = reply.body["tech_pack"]["id"].get<int64_t>();
  EXPECT_EQ(bench.pack_row(pack),
            "DSN-" + std::to_string(job) + "|Relaxed top|" + std::to_string(job));
  EXPECT_EQ(bench.covers(), std::to_string(job) + ":design_render:cover_render");

  // The fabric facts reach the main line, and the class is the job's garment
  // (a style named "Relaxed top" alone would have been a t-shirt).
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT component || '|' || gsm || '|' || composition FROM tech_pack_bom_lines "
                "WHERE line_code = 'B1'"),
            "Loopback terry|320.0|100% cotton");
  EXPECT_EQ(
      bench.db().query_int64("SELECT count(*) FROM tech_pack_poms WHERE name = 'Hood height'"), 1);
  // Stocked once: one revision per seeded section.
  EXPECT_EQ(bench.db().query_int64("SELECT count(*) FROM tech_pack_revisions WHERE "
                                   "json_extract(field_summary_json, '$.section') = 'bom'"),
            1);

  // Imported again: the same pack, nothing written, no season needed.
  const int64_t revisions = bench.count("tech_pack_revisions");
  // Leaving out season_id is deliberate. For a design not yet imported the same body is refused
  // with 400, so a 200 here shows that the earlier import is looked up before the season is
  // required.
  ApiReply again = bench.import(Json{{"job_id", job}});
  ASSERT_EQ(again.status, 200);
  EXPECT_EQ(again.body["already_imported"], true);
  EXPECT_EQ(again.body["tech_pack"]["id"], pack);
  EXPECT_EQ(bench.count("tech_pack_revisions"), revisions);
  EXPECT_EQ(bench.count("styles"), 1);
}

// An import on a chart without POM rows takes the chart's sizes and unit; the
// starter POMs sit on those sizes, graded from the middle one.
TEST(DesignImport, AChartsSizesAndUnitCarryTheStarterPoms) {
  ImportBench bench;
  const int64_t job = bench.done_job("Relaxed top", "tshirt");
  ApiReply chart =
      bench.ws.call("POST", "/api/v1/size-charts",
                    Json{{"name", "EU tee"}, {"unit", "cm"}, {"sizes", {"38", "40", "42"}}});
  ASSERT_EQ(chart.status, 201);
  ApiReply reply =
      bench.import(Json{{"job_id", job}, {"season_id", 1}, {"chart_id", chart.body["id"]}});
  ASSERT_EQ(reply.status, 201) << testing::error_message(reply);
  EXPECT_EQ(bench.db().query_opt_text("SELECT measurement_unit || ' ' || size_set_json FROM "
                                      "tech_packs"),
            R"(cm ["38","40","42"])");
  // The middle of the three sizes, 40, becomes the base size with 52.1, and each neighbour is one
  // 2.5 cm step away: 52.1 - 2.5 = 49.6 for 38 and 52.1 + 2.5 = 54.6 for 42.
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT p.unit || ' ' || p.base_size || ' ' || group_concat(v.size_label || '=' || "
                "v.value, ' ') FROM tech_pack_poms p JOIN tech_pack_pom_values v ON v.pom_id = "
                "p.id WHERE p.name = 'Chest'"),
            "cm 40 38=49.6 40=52.1 42=54.6");
}

TEST(DesignImport, AStyleWithAPackTakesThePictureInsteadOfASecondPack) {
  ImportBench bench;
  const int64_t pack = bench.pack("TEE-1", "Boxy Tee");
  const int64_t first = bench.done_job();
  // "Human" is not a valid source and is refused when a pack has to be made. It passes here
  // because a reused pack keeps its own facts, and the style name sent is ignored for the same
  // reason. The status is 200, not 201, since no pack was created.
  ApiReply reply = bench.import(Json{{"job_id", first},
                                     {"season_id", 1},
                                     {"style_code", "TEE-1"},
                                     {"style_name", "ignored"},
                                     {"source", "Human"}});
  ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  EXPECT_EQ(reply.body["reused_pack"], true);
  EXPECT_EQ(bench.pack_row(pack), "TEE-1|Boxy Tee|" + std::to_string(first));
  EXPECT_EQ(bench.covers(), std::to_string(first) + ":design_render:cover_render");

  // A second design for the same style: the pack keeps its design job and
  // takes the new cover; the same design again links nothing more.
  const int64_t second = bench.done_job();
  const Json body = {{"job_id", second}, {"season_id", 1}, {"style_code", "TEE-1"}};
  ASSERT_EQ(bench.import(body).status, 200);
  ASSERT_EQ(bench.import(body).status, 200);
  EXPECT_EQ(bench.pack_row(pack), "TEE-1|Boxy Tee|" + std::to_string(first));
  // Three imports by now but two links: one for the first design and one for the second, whose
  // repeat added none.
  EXPECT_EQ(bench.count("tech_pack_assets"), 2);

  // A locked pack gets no link and no error.
  const int64_t third = bench.done_job();
  bench.db().exec("UPDATE tech_packs SET locked = 1");
  ASSERT_EQ(bench.import(Json{{"job_id", third}, {"season_id", 1}, {"style_code", "TEE-1"}}).status,
            200);
  EXPECT_EQ(bench.count("tech_pack_assets"), 2);
  // Being locked must not lead the import to open a second pack for the style.
  EXPECT_EQ(bench.count("tech_packs"), 1);
}

TEST(DesignImport, RefusalsStopBeforeAPackIsMade) {
  ImportBench bench;
  const int64_t done = bench.done_job();
  const int64_t running = bench.job("x", "tshirt", "", "queued");
  bench.db().execute("UPDATE jobs SET status = 'running' WHERE id = ?1", running);
  // The output path lies inside the workspace directory but not in its generations folder, so
  // being somewhere in the workspace is not enough.
  const int64_t elsewhere = bench.job("x", "tshirt", (bench.ws.dir() / "loomaris.db").string());
  const std::string d = std::to_string(done);
  // Some bodies also pin the order of the checks. The running job comes without a season_id, yet
  // its status is what gets reported, so the job is judged before the season.
  const struct {
    Json body;
    std::string outcome;
  } cases[] = {
      {Json::array(), "400 request body must be a JSON object"},
      {Json{{"job_id", "1"}}, "400 missing or non-integer field: job_id"},
      {Json{{"job_id", 999}}, "404 job not found: id 999"},
      {Json{{"job_id", running}}, "400 job " + std::to_string(running) +
                                      " is running — only a done Studio design can be imported "
                                      "into the Lab"},
      {Json{{"job_id", elsewhere}, {"season_id", 1}},
       "400 job " + std::to_string(elsewhere) +
           " names an output outside the workspace's generations folder — it cannot be imported"},
      {Json{{"job_id", done}}, "400 missing or non-integer field: season_id"},
      {Json{{"job_id", done}, {"season_id", 9}}, "404 season not found: id 9"},
      {Json{{"job_id", done}, {"season_id", 1}, {"category_id", 999}},
       "404 category not found: id 999"},
      {Json{{"job_id", done}, {"season_id", 1}, {"chart_id", 999}},
       "404 size chart not found: id 999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AiPackBench::outcome(bench.import(c.body)), c.outcome) << c.body.dump();
  }
  // The unknown category and chart were sent with a valid job and season, so a count of zero shows
  // that those lookups also run before the style is inserted.
  EXPECT_EQ(bench.count("styles"), 0);

  // These come once the style is there: it stays, and a later import reuses it.
  EXPECT_EQ(AiPackBench::outcome(
                bench.import(Json{{"job_id", done}, {"season_id", 1}, {"source", "Human"}})),
            "400 source must be one of ai, human, uploaded, got \"Human\"");
  EXPECT_EQ(AiPackBench::outcome(bench.import(Json{
                {"job_id", done}, {"season_id", 1}, {"size_set", Json::array({"S", nullptr})}})),
            "400 field 'size_set' must be an array of strings");
  // Two failed imports left one style, not two: the second found the style of the first by the
  // code derived from the same job id.
  EXPECT_EQ(bench.count("styles"), 1);
  EXPECT_EQ(bench.count("tech_packs"), 0);
  ApiReply made = bench.import(Json{{"job_id", done},
                                    {"season_id", 1},
                                    {"source", "human"},
                                    {"size_set", Json::array({"M", "L"})}});
  // The status follows the pack, not the style: the style was already there, but its first pack is
  // new, so the reply is 201.
  ASSERT_EQ(made.status, 201);
  EXPECT_EQ(made.body["tech_pack"]["source"], "human");
  EXPECT_EQ(json::to_compact(made.body["tech_pack"]["size_set"]), R"(["M","L"])");
  EXPECT_EQ(bench.count("styles"), 1);
  EXPECT_EQ(made.body["style"]["code"], "DSN-" + d);
}

TEST(DesignImport, TheStyleNameFallsBackToThePromptSubject) {
  const struct {
    const char* prompt;
    const char* name;
  } cases[] = {
      {"Relaxed shirt | fabric: Linen", "Relaxed shirt"},
      {"  Eid panjabi  ", "Eid panjabi"},
      {"", "Studio design {}"},
      {"| fabric: Linen", "Studio design {}"},
  };
  for (const auto& c : cases) {
    ImportBench bench;
    const int64_t job = bench.done_job(c.prompt);
    // A style_name of one space counts as not given; otherwise it would be stored as a blank name
    // and the prompt would not be consulted.
    ApiReply reply = bench.import(Json{{"job_id", job}, {"season_id", 1}, {"style_name", " "}});
    ASSERT_EQ(reply.status, 201);
    std::string expected = c.name;
    // The job id is known only once the bench has made the job, so the table holds "{}" in its
    // place; for job 1 the expected name becomes "Studio design 1".
    if (auto at = expected.find("{}"); at != std::string::npos) {
      expected.replace(at, 2, std::to_string(job));
    }
    EXPECT_EQ(reply.body["style"]["name"], expected) << c.prompt;
  }
}

}  // namespace
}  // namespace loomaris
