// The starter content of a pack: a second run writes nothing, a section the
// user emptied stays empty, a lone POM of the user's is kept, and a failure
// anywhere leaves the pack as it was.
#include <gtest/gtest.h>

#include "lab/section_fixture.hpp"
#include "lab/starter/seed.hpp"
#include "lab/starter/seed_rows.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using testing::SectionBench;

// The three optional arguments go in empty, so the style text is what the garment class is judged
// by. The class comes back to the caller: "tshirt" for the default text, "panjabi" for "Eid
// Panjabi".
std::string_view seed(SectionBench& bench, std::string_view style_text = "Basic Crew Tee Tops") {
  return lab::seed_tech_pack_starter_content(bench.db(), bench.pack(), style_text, std::nullopt,
                                             std::nullopt, std::nullopt);
}

// The table and the condition are pasted into the SQL as they stand, while the version is bound as
// ?1. The default condition "1" is true for any row. A condition with OR in it needs its own
// parentheses, since AND binds tighter.
int64_t rows(SectionBench& bench, const std::string& table, const std::string& where = "1") {
  return bench.db().query_int64(
      "SELECT count(*) FROM " + table + " WHERE version_id = ?1 AND " + where, bench.version());
}

// The pack row's size set and base size with everything state() shows.
std::string full_state(SectionBench& bench) {
  return bench.shell("SELECT size_set_json, base_size, locked FROM tech_packs") + bench.state();
}

TEST(StarterSeed, FillsAnEmptyPackOnceAndASecondRunWritesNothing) {
  SectionBench bench;
  // With both columns cleared, the sizes and the base size expected below have to come from the
  // seeder.
  bench.db().exec("UPDATE tech_packs SET size_set_json = '[]', base_size = NULL");
  EXPECT_EQ(seed(bench), "tshirt");
  // The pack row and its version row carry the same two columns, so the two output lines must
  // agree.
  EXPECT_EQ(bench.shell("SELECT size_set_json, base_size FROM tech_packs; SELECT size_set_json, "
                        "base_size FROM tech_pack_versions"),
            "'[\"S\",\"M\",\"L\",\"XL\",\"XXL\"]','M'\n'[\"S\",\"M\",\"L\",\"XL\",\"XXL\"]','M'\n");
  EXPECT_EQ(rows(bench, "tech_pack_poms"), 10);
  EXPECT_EQ(rows(bench, "tech_pack_bom_lines"), 9);
  EXPECT_EQ(rows(bench, "tech_pack_construction_ops"), 7);
  EXPECT_EQ(rows(bench, "tech_pack_qc_checkpoints"), 4);
  EXPECT_EQ(rows(bench, "tech_pack_lab_tests"), 12);
  EXPECT_EQ(rows(bench, "tech_pack_sample_schedule"), 7);
  EXPECT_EQ(rows(bench, "tech_pack_callouts"), 7);
  // The LEFT JOINs keep a callout in the output even when its operation or BOM line is missing, so
  // a lost link shows as a differing row and not as a silently shorter list.
  EXPECT_EQ(bench.shell("SELECT c.callout_code, o.operation, group_concat(b.line_code) FROM "
                        "tech_pack_callouts c LEFT JOIN tech_pack_construction_ops o ON o.id = "
                        "c.construction_op_id LEFT JOIN tech_pack_callout_bom_lines l ON "
                        "l.callout_id = c.id LEFT JOIN tech_pack_bom_lines b ON b.id = "
                        "l.bom_line_id WHERE c.callout_code IN ('1', '6') GROUP BY c.id"),
            "'1','Attach neck rib / collar','B2'\n'6','Attach labels','B4'\n");
  EXPECT_EQ(rows(bench, "tech_pack_poms", "diagram_x IS NOT NULL"), 10);
  EXPECT_EQ(bench.shell("SELECT production_ratio_json FROM tech_pack_version_details"),
            "'{\"L\":3,\"M\":3,\"S\":2,\"XL\":2,\"XXL\":1}'\n");
  // Seeding leaves a revision for the POMs, BOM, construction and details. The checkpoints, lab
  // tests, schedule and callouts it also wrote have none in this list.
  EXPECT_EQ(
      bench.revisions(),
      "'content_changed','Measurements updated','{\"count\":10,\"section\":\"poms\"}'\n"
      "'content_changed','BOM updated','{\"count\":9,\"section\":\"bom\"}'\n"
      "'content_changed','Construction updated','{\"count\":7,\"section\":\"construction\"}'\n"
      "'content_changed','Pack details updated','{\"count\":1,\"section\":\"details\"}'\n");

  const std::string before = full_state(bench);
  const std::string seal = bench.seal();
  // The class is returned again although there is nothing left to write.
  EXPECT_EQ(seed(bench), "tshirt");
  EXPECT_EQ(full_state(bench), before);
  EXPECT_EQ(bench.seal(), seal);
}

TEST(StarterSeed, ASectionTheUserEmptiedStaysEmpty) {
  SectionBench bench;
  seed(bench);
  // The empty list goes through the section save, as in {"callouts":[]}, and so counts as the
  // user's choice. Rows deleted by plain SQL, as in the backfill test, are filled in again.
  for (const char* section : {"callouts", "schedule"}) {
    EXPECT_EQ(bench.outcome(section, std::string(R"({")") + section + R"(":[]})"), "ok");
  }
  // One save empties both lists, because checkpoints and lab tests belong to the same section.
  EXPECT_EQ(bench.outcome("qc", R"({"checkpoints":[],"lab_tests":[]})"), "ok");
  // A section never saved by a user is topped up again once it is empty.
  bench.db().execute("UPDATE tech_pack_poms SET diagram_x = NULL WHERE version_id = ?1",
                     bench.version());

  seed(bench);
  // The content is checked after a direct seed and after a view of the pack, so neither may bring
  // the emptied sections back.
  ASSERT_EQ(bench.ws().call("GET", "/api/v1/tech-packs/1").status, 200);
  EXPECT_EQ(rows(bench, "tech_pack_callouts"), 0);
  EXPECT_EQ(rows(bench, "tech_pack_qc_checkpoints"), 0);
  EXPECT_EQ(rows(bench, "tech_pack_lab_tests"), 0);
  EXPECT_EQ(rows(bench, "tech_pack_sample_schedule"), 0);
  // The ten POM rows were there all along; just their diagram positions had been cleared and must
  // be set again.
  EXPECT_EQ(rows(bench, "tech_pack_poms", "diagram_x IS NOT NULL"), 10);
}

TEST(StarterSeed, TheBackfillRefillsSectionsNeverSavedAndLeavesAFullPackAlone) {
  SectionBench bench;
  seed(bench);
  bench.db().execute("DELETE FROM tech_pack_sample_schedule WHERE version_id = ?1",
                     bench.version());
  lab::backfill_starter_content(bench.db(), bench.pack());
  EXPECT_EQ(rows(bench, "tech_pack_sample_schedule"), 7);

  const std::string before = full_state(bench);
  // A stamp far in the past makes a touch of the row visible even within the same second. It is
  // checked apart from full_state(), whose earlier copy must still match after this update.
  bench.db().exec("UPDATE tech_packs SET updated_at = '2000-01-01 00:00:00'");
  lab::backfill_starter_content(bench.db(), bench.pack());
  EXPECT_EQ(full_state(bench), before);
  EXPECT_EQ(bench.shell("SELECT updated_at FROM tech_packs"), "'2000-01-01 00:00:00'\n");
}

TEST(StarterSeed, ALockedPackIsLeftAsItIs) {
  SectionBench bench;
  bench.db().exec("UPDATE tech_packs SET locked = 1");
  const std::string before = full_state(bench);
  // A locked pack still gets its class named; the lock stops the writing, not the choice.
  EXPECT_EQ(seed(bench, "Eid Panjabi"), "panjabi");
  lab::backfill_starter_content(bench.db(), bench.pack());
  EXPECT_EQ(full_state(bench), before);
}

// A failing step (here the construction rows) takes back the size set, POMs
// and BOM written before it, with their revisions.
TEST(StarterSeed, AFailureHalfWayLeavesNothing) {
  SectionBench bench;
  // An empty size set gives the seeder something to write before the failing step, and so
  // something to undo.
  bench.db().exec("UPDATE tech_packs SET size_set_json = '[]'");
  // In SQLite, RAISE(ABORT) undoes the failing statement but keeps earlier changes of the open
  // transaction, so taking those back is left to the seeder.
  bench.db().exec(
      "CREATE TRIGGER refuse_ops BEFORE INSERT ON tech_pack_construction_ops BEGIN SELECT "
      "RAISE(ABORT, 'disk full'); END");
  const std::string before = full_state(bench);
  EXPECT_NE(testing::failure_text([&] { seed(bench); }), "");
  // A transaction left open would also hold up later work on this connection.
  EXPECT_FALSE(bench.db().in_transaction());
  EXPECT_EQ(full_state(bench), before);
}

// The expected text starts with the number of POMs and then describes the first one: "10 A Chest
// {S:19.5,M:21.0}" is ten POMs, led by A Chest.
struct PomCase {
  const char* name;
  const char* poms;   // the POM section saved before the starter content
  const char* after;  // code, name and values of the POMs afterwards
};

TEST(StarterSeed, ThePomsTakeTheStarterSetOnlyWhenNothingOfTheUsersIsLost) {
  // In the second case "CHEST" matches the starter's Chest despite its capitals. The code X gives
  // way to A, the user's 21 replaces the starter's 20.5 for M, and S keeps the starter's 19.5.
  const PomCase cases[] = {
      {"no POM", "[]", "10 A Chest {S:19.5,M:20.5}"},
      {"a lone chest: its values carry over", R"([{"code":"X","name":"CHEST","values":{"M":21}}])",
       "10 A Chest {S:19.5,M:21.0}"},
      {"a lone POM of another name stays", R"([{"code":"H","name":"Hip","values":{"M":40}}])",
       "1 H Hip {M:40.0}"},
      {"two POMs stay",
       R"([{"code":"C","name":"Chest","values":{"M":21}},{"code":"L","name":"Length"}])",
       "2 C Chest {M:21.0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SectionBench bench;
    ASSERT_EQ(bench.outcome("poms", std::string(R"({"poms":)") + c.poms + "}"), "ok");
    seed(bench);
    // The comparison size_label = 'M' yields 0 or 1, which sorts S before M. Joining text with
    // NULL gives NULL in SQL, so the first POM needs at least one value for this line to appear.
    const std::string first = bench.shell(
        "SELECT (SELECT count(*) FROM tech_pack_poms) || ' ' || p.code || ' ' || p.name || ' {' "
        "|| (SELECT group_concat(size_label || ':' || value, ',') FROM (SELECT size_label, value "
        "FROM tech_pack_pom_values WHERE pom_id = p.id ORDER BY size_label = 'M', size_label)) "
        "|| '}' FROM tech_pack_poms p ORDER BY p.sort_order, p.id LIMIT 1");
    EXPECT_EQ(first, std::string("'") + c.after + "'\n");
  }
}

TEST(SectionWasEdited, CountsOnlyAContentChangeNamingTheSectionExactly) {
  SectionBench bench;
  // The first summary is the one that counts. The rest are broken JSON, a name in other capitals,
  // an array and a section that is a number; all share one pack, so the lookup must get past them
  // without failing.
  for (const char* summary : {R"({"count":3,"section":"bom"})", "not json",
                              R"({"section":"Callouts"})", "[1]", R"({"section":7})"}) {
    bench.db().execute(
        "INSERT INTO tech_pack_revisions (tech_pack_id, version, note, event_type, "
        "field_summary_json) VALUES (?1, '1.0', 'x', 'content_changed', ?2)",
        bench.pack(), std::string(summary));
  }
  // The section is named correctly here, but the event type is "note", so it is no edit of qc.
  bench.db().execute(
      "INSERT INTO tech_pack_revisions (tech_pack_id, version, note, event_type, "
      "field_summary_json) VALUES (?1, '1.0', 'x', 'note', '{\"section\":\"qc\"}')",
      bench.pack());
  EXPECT_TRUE(lab::section_was_edited(bench.db(), bench.pack(), "bom"));
  EXPECT_FALSE(lab::section_was_edited(bench.db(), bench.pack(), "callouts"));
  EXPECT_FALSE(lab::section_was_edited(bench.db(), bench.pack(), "qc"));
}

}  // namespace
}  // namespace loomaris
