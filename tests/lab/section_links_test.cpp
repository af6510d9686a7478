// Links between sections across saves: a section sent again keeps its row ids
// and every link held to them, a row whose code is gone takes its links with
// it, and a save that fails anywhere, also while it records the change,
// leaves rows, seal and log as they were.
#include <gtest/gtest.h>

#include <map>

#include "lab/section_fixture.hpp"

namespace loomaris {
namespace {

// A working version whose sections all link: BOM lines to colourways, an
// operation to its thread line, a callout to its operation and BOM lines, a
// cost line to a BOM line.
struct Linked : ::testing::Test {
  testing::SectionBench bench;
  // Last body saved for each section. The map hands them out in name order (artwork, bom,
  // callouts, colourways and so on), not in the order SetUp saved them.
  std::map<std::string, std::string> bodies;

  // ?1 in the given SQL is the working version's id. The row id comes back as text because callers
  // splice it into JSON bodies and expected shell output.
  std::string id_of(const std::string& sql) {
    return std::to_string(bench.db().query_int64(sql, bench.version()));
  }
  std::string colourway(const char* name) {
    return id_of(
        std::string("SELECT id FROM tech_pack_colourways WHERE version_id = ?1 AND name = '") +
        name + "'");
  }
  std::string line(const char* code) {
    return id_of(std::string("SELECT id FROM tech_pack_bom_lines WHERE version_id = ?1 AND "
                             "line_code = '") +
                 code + "'");
  }
  std::string operation(int op_no) {
    return id_of("SELECT id FROM tech_pack_construction_ops WHERE version_id = ?1 AND op_no = " +
                 std::to_string(op_no));
  }

  void save(const std::string& section, const std::string& body) {
    bodies[section] = body;
    ASSERT_EQ(bench.outcome(section, body), "ok") << section;
  }

  // The order matters: a body that links to a row carries that row's id, so colourways must be
  // stored before the BOM, the BOM before construction, and both BOM and construction before the
  // callouts.
  void SetUp() override {
    save("colourways", R"({"colourways":[{"name":"Navy","is_primary":true},{"name":"Sand"}]})");
    save("bom",
         "{\"bom\":[{\"line_code\":\"F-01\",\"group_name\":\"fabric\",\"component\":"
         "\"Twill\",\"colourway_id\":" +
             colourway("Navy") +
             "},{\"line_code\":\"F-02\",\"group_name\":\"fabric\",\"component\":\"Rib\","
             "\"colourway_id\":" +
             colourway("Sand") +
             "},{\"line_code\":\"T-01\",\"group_name\":\"thread\",\"component\":\"Poly\"}]}");
    save("construction",
         "{\"construction\":[{\"op_no\":10,\"operation\":\"Join\","
         "\"thread_bom_line_id\":" +
             line("T-01") + "},{\"op_no\":20,\"operation\":\"Hem\"}]}");
    // C1 links to operation 10 and two BOM lines, C2 to operation 20 and no BOM line, so dropping
    // one operation or one line still leaves a link that must survive.
    save("callouts",
         "{\"callouts\":[{\"callout_code\":\"C1\",\"view\":\"front\",\"feature\":"
         "\"Collar\",\"construction_op_id\":" +
             operation(10) + ",\"bom_line_ids\":[" + line("F-01") + "," + line("T-01") +
             "]},{\"callout_code\":\"C2\",\"view\":\"back\",\"feature\":\"Hem\","
             "\"construction_op_id\":" +
             operation(20) + "}]}");
    save(
        "poms",
        R"({"poms":[{"code":"A","name":"Chest","values":{"S":50,"M":52}},{"code":"B","name":"Length"}]})");
    save("artwork", R"({"artwork":[{"technique":"print"},{"technique":"embroidery"}]})");
    save("details", R"({"design_intent":"Relaxed","key_features":["Pocket"]})");
    save(
        "qc",
        R"({"checkpoints":[{"stage":"final","checkpoint":"Seams"}],"lab_tests":[{"test_name":"pH","requirement":"4-7"}]})");
    save("schedule", R"({"schedule":[{"milestone":"Proto"},{"milestone":"PP"}]})");
    auto& db = bench.db();
    db.exec(
        "INSERT INTO cost_sheets (id, style_id, currency) SELECT 1, style_id, 'BDT' FROM "
        "tech_packs");
    // Cost lines are written straight to the table, not by a section save. Each holds both the BOM
    // line's row id and its code, so the code can outlive the id.
    for (const char* code : {"F-01", "T-01"}) {
      db.execute(
          "INSERT INTO cost_lines (cost_sheet_id, line_type, description, bom_line_id, "
          "bom_line_code) VALUES (1, 'material', ?1, ?2, ?1)",
          std::string(code), static_cast<int64_t>(std::stoll(line(code))));
    }
  }

  // Every link and every row id of the working version.
  std::string links() {
    // Each query is sorted, so two calls give equal text unless a row, an id or a link changed. No
    // query filters by version, and the details section has no entry here.
    return bench.shell(
        "SELECT 'colourway', id, name FROM tech_pack_colourways ORDER BY id;"
        "SELECT 'bom', id, line_code, colourway_id FROM tech_pack_bom_lines ORDER BY id;"
        "SELECT 'op', id, op_no, thread_bom_line_id FROM tech_pack_construction_ops ORDER BY id;"
        "SELECT 'callout', id, callout_code, construction_op_id FROM tech_pack_callouts ORDER BY "
        "id;"
        "SELECT 'link', callout_id, bom_line_id FROM tech_pack_callout_bom_lines ORDER BY 2, 3;"
        "SELECT 'cost', id, bom_line_id, bom_line_code FROM cost_lines ORDER BY id;"
        "SELECT 'pom', id, code FROM tech_pack_poms ORDER BY id;"
        "SELECT 'artwork', id FROM tech_pack_artwork_placements ORDER BY id;"
        "SELECT 'qc', id FROM tech_pack_qc_checkpoints ORDER BY id;"
        "SELECT 'lab', id FROM tech_pack_lab_tests ORDER BY id;"
        "SELECT 'schedule', id FROM tech_pack_sample_schedule ORDER BY id;");
  }

  // SQLite returns one row for each reference whose parent row is missing, so empty text means no
  // dangling links.
  std::string foreign_key_problems() { return bench.shell("PRAGMA foreign_key_check"); }
};

TEST_F(Linked, EverySectionSentAgainKeepsItsIdsItsLinksAndTheSeal) {
  ASSERT_EQ(foreign_key_problems(), "");
  const std::string ids = links();
  // The bodies still carry the ids read in SetUp, so a replay works only if the earlier ones kept
  // them: callouts names BOM line ids after bom has been sent again.
  for (const auto& [section, body] : bodies) {
    SCOPED_TRACE(section);
    const std::string seal = bench.seal();
    // The shell prints an empty text as two quotes. This makes sure the comparison below is not
    // between two empty seals.
    EXPECT_NE(seal, "''\n");
    ASSERT_EQ(bench.outcome(section, body), "ok");
    EXPECT_EQ(links(), ids);
    EXPECT_EQ(bench.seal(), seal);
    EXPECT_EQ(foreign_key_problems(), "");
  }
  // SetUp saves nine sections and the loop sends the same nine again: 9 + 9 = 18. A save that
  // changes nothing still adds a revision.
  EXPECT_EQ(bench.shell("SELECT count(*) FROM tech_pack_revisions"), "18\n");
}

// Navy is matched by name, so it keeps its id while moving from first to second place. Ink is new
// and Sand is dropped.
TEST_F(Linked, AColourwaySaveUnlinksOnlyTheLinesOfTheColourwaysItDrops) {
  const std::string navy = colourway("Navy");
  ASSERT_EQ(bench.outcome("colourways", R"({"colourways":[{"name":"Ink"},{"name":"Navy"}]})"),
            "ok");
  EXPECT_EQ(bench.shell("SELECT id, name FROM tech_pack_colourways ORDER BY sort_order"),
            bench.shell("SELECT max(id), 'Ink' FROM tech_pack_colourways") + navy + ",'Navy'\n");
  // F-02 pointed at Sand, so its link becomes NULL while the line itself stays. T-01 had no
  // colourway before the save either.
  EXPECT_EQ(bench.shell("SELECT line_code, colourway_id FROM tech_pack_bom_lines ORDER BY id"),
            "'F-01'," + navy + "\n'F-02',NULL\n'T-01',NULL\n");
  EXPECT_EQ(foreign_key_problems(), "");
}

TEST_F(Linked, ABomSaveCutsOnlyTheLinksOfTheLinesItDrops) {
  const std::string f01 = line("F-01");
  const std::string t01 = line("T-01");
  ASSERT_EQ(
      bench.outcome(
          "bom",
          R"({"bom":[{"line_code":"F-01","group_name":"fabric","component":"Twill","wastage_pct":3},{"line_code":"L-01","group_name":"label","component":"Main"}]})"),
      "ok");
  EXPECT_EQ(line("F-01"), f01);
  // The body leaves out colourway_id, so F-01 loses its own link to Navy, even though the links
  // other rows hold to F-01 stay.
  EXPECT_EQ(bench.shell("SELECT line_code, wastage_pct, colourway_id FROM tech_pack_bom_lines "
                        "ORDER BY sort_order"),
            "'F-01',3.0,NULL\n'L-01',0.0,NULL\n");
  EXPECT_EQ(
      bench.shell("SELECT op_no, thread_bom_line_id FROM tech_pack_construction_ops ORDER BY id"),
      "10,NULL\n20,NULL\n");
  // C1 named F-01 and T-01. The link row for T-01 is deleted, not set to NULL, so a single row
  // remains.
  EXPECT_EQ(bench.shell("SELECT bom_line_id FROM tech_pack_callout_bom_lines"), f01 + "\n");
  // The cost line of T-01 is not deleted: its id becomes NULL and its code stays.
  EXPECT_EQ(bench.shell("SELECT bom_line_id, bom_line_code FROM cost_lines ORDER BY id"),
            f01 + ",'F-01'\nNULL,'T-01'\n");
  (void)t01;
  EXPECT_EQ(foreign_key_problems(), "");
}

TEST_F(Linked, AConstructionSaveUnlinksOnlyTheCalloutsOfTheOperationsItDrops) {
  const std::string hem = operation(20);
  // Operation 20 is matched by its number, so neither new wording nor a new place in the list
  // changes its id. Operation 10 goes, and C1 stays without it.
  ASSERT_EQ(
      bench.outcome(
          "construction",
          R"({"construction":[{"op_no":20,"operation":"Hem twice"},{"op_no":30,"operation":"Press"}]})"),
      "ok");
  EXPECT_EQ(operation(20), hem);
  EXPECT_EQ(
      bench.shell("SELECT callout_code, construction_op_id FROM tech_pack_callouts ORDER BY id"),
      "'C1',NULL\n'C2'," + hem + "\n");
  EXPECT_EQ(foreign_key_problems(), "");
}

TEST_F(Linked, ACalloutSaveReplacesTheLinksOfTheCalloutsItKeeps) {
  const std::string c2 =
      id_of("SELECT id FROM tech_pack_callouts WHERE version_id = ?1 AND callout_code = 'C2'");
  ASSERT_EQ(bench.outcome("callouts",
                          "{\"callouts\":[{\"callout_code\":\"C2\",\"view\":\"back\","
                          "\"feature\":\"Hem\",\"bom_line_ids\":[" +
                              line("F-02") + "]}]}"),
            "ok");
  // Leaving out construction_op_id clears the stored link: C2 had operation 20 and now has NULL.
  // C1 was not sent, so it is gone, and its two BOM links with it.
  EXPECT_EQ(bench.shell("SELECT id, callout_code, construction_op_id FROM tech_pack_callouts"),
            c2 + ",'C2',NULL\n");
  EXPECT_EQ(bench.shell("SELECT callout_id, bom_line_id FROM tech_pack_callout_bom_lines"),
            c2 + "," + line("F-02") + "\n");
  EXPECT_EQ(foreign_key_problems(), "");
}

TEST_F(Linked, AnEmptySectionDropsEveryRowAndEveryLinkToIt) {
  ASSERT_EQ(bench.outcome("bom", R"({"bom":[]})"), "ok");
  EXPECT_EQ(bench.shell("SELECT count(*) FROM tech_pack_bom_lines; SELECT count(*) FROM "
                        "tech_pack_callout_bom_lines; SELECT count(*) FROM "
                        "tech_pack_construction_ops WHERE thread_bom_line_id IS NOT NULL; SELECT "
                        "bom_line_id, bom_line_code FROM cost_lines ORDER BY id"),
            "0\n0\n0\nNULL,'F-01'\nNULL,'T-01'\n");
  ASSERT_EQ(bench.outcome("colourways", R"({"colourways":[]})"), "ok");
  ASSERT_EQ(bench.outcome("construction", R"({"construction":[]})"), "ok");
  EXPECT_EQ(
      bench.shell("SELECT count(*) FROM tech_pack_callouts WHERE construction_op_id IS NOT NULL"),
      "0\n");
  EXPECT_EQ(foreign_key_problems(), "");
}

TEST_F(Linked, ASaveThatFailsInsideItsTransactionLeavesRowsSealAndLogAsTheyWere) {
  struct Case {
    const char* name;
    const char* trigger;
    const char* section;
  } cases[] = {
      {"a row insert", "BEFORE INSERT ON tech_pack_bom_lines", "bom"},
      {"a row written over", "BEFORE UPDATE ON tech_pack_colourways", "colourways"},
      {"the snapshot refresh", "BEFORE UPDATE OF snapshot_json ON tech_pack_versions", "poms"},
      {"the revision", "BEFORE INSERT ON tech_pack_revisions", "schedule"},
      {"the details row", "BEFORE INSERT ON tech_pack_version_details", "details"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bench.db().exec(std::string("CREATE TRIGGER failing ") + c.trigger +
                    " BEGIN SELECT RAISE(ABORT, 'disk on fire'); END");
    const std::string before = bench.state();
    // A copy, so the change below does not reach the stored bodies. The poms, schedule and details
    // bodies go unchanged and still hit their triggers, since an unchanged save writes too.
    std::string body = bodies[c.section];
    // A change, so that the save has something to write.
    if (std::string(c.section) == "bom") body.replace(body.find("Twill"), 5, "Drill");
    if (std::string(c.section) == "colourways") body.replace(body.find("Sand"), 4, "Ink");
    // Only the first 41 characters are compared, which cuts the message in mid-word and leaves the
    // rest free. EXPECT, unlike ASSERT, lets the round go on to drop its trigger.
    EXPECT_EQ(bench.outcome(c.section, body).substr(0, 41),
              "409 conflict: conflicts with existing dat");
    EXPECT_EQ(bench.state(), before);
    // Each round creates a trigger of the same name, so the old one must go first. Left in place,
    // it could also fail a later round's save.
    bench.db().exec("DROP TRIGGER failing");
  }
}

// The name alone cannot tell the two rows apart, so the first Navy sent goes with the first stored
// and the second with the second. The BOM line links to the second to make a swap visible.
TEST(SectionLinks, RepeatedColourwayNamesPairUpInTheirOrder) {
  testing::SectionBench bench;
  const std::string two = R"({"colourways":[{"name":"Navy"},{"name":"Navy","hex":"#001"}]})";
  ASSERT_EQ(bench.outcome("colourways", two), "ok");
  // The highest id belongs to the Navy sent last, the one with a hex.
  const std::string second =
      std::to_string(bench.db().query_int64("SELECT max(id) FROM tech_pack_colourways"));
  ASSERT_EQ(bench.outcome("bom",
                          "{\"bom\":[{\"line_code\":\"F-01\",\"group_name\":\"g\","
                          "\"component\":\"c\",\"colourway_id\":" +
                              second + "}]}"),
            "ok");
  ASSERT_EQ(bench.outcome("colourways", two), "ok");
  EXPECT_EQ(bench.shell("SELECT colourway_id FROM tech_pack_bom_lines"), second + "\n");
  // One Navy left: the first stored one stays, the line's one is gone.
  ASSERT_EQ(bench.outcome("colourways", R"({"colourways":[{"name":"Navy"}]})"), "ok");
  EXPECT_EQ(bench.shell("SELECT colourway_id FROM tech_pack_bom_lines"), "NULL\n");
  EXPECT_EQ(bench.shell("PRAGMA foreign_key_check"), "");
}

}  // namespace
}  // namespace loomaris
