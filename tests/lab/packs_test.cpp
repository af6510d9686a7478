// Packs and versions: the loaders, the current version rule, the design job,
// and the working version that every edit reaches a pack through.
#include <gtest/gtest.h>

#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using testing::insert_pack;
using testing::insert_version;

int64_t count(db::Connection& db, const std::string& sql, int64_t id) {
  return db.query_int64(sql, id);
}

TEST(CurrentVersion, ThePointerFirstThenTheHighestNumber) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = insert_pack(db);
  // A pack without versions gives an empty result, not an error, and so does an unknown pack in
  // the last check.
  EXPECT_FALSE(lab::load_current_version(db, pack));
  int64_t v1 = insert_version(db, pack, 1, true);
  int64_t v3 = insert_version(db, pack, 3, false);
  // Number 2 goes in last, so the newest row and the highest number differ; picking by row id
  // would return the wrong version.
  insert_version(db, pack, 2, true);
  // A NULL pointer: the highest-numbered version.
  EXPECT_EQ(lab::load_current_version(db, pack)->id, v3);
  // v1 has a lower number than v3 and is frozen, yet the pointer wins as long as it names an
  // existing row.
  db.execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", v1, pack);
  EXPECT_EQ(lab::load_current_version(db, pack)->id, v1);
  // A pointer that names no row: the highest-numbered version again.
  db.exec(
      "PRAGMA foreign_keys = OFF; UPDATE tech_packs SET current_version_id = 777; "
      "PRAGMA foreign_keys = ON");
  EXPECT_EQ(lab::load_current_version(db, pack)->id, v3);
  EXPECT_FALSE(lab::load_current_version(db, 999));
}

TEST(PackLoaders, ByIdStyleAndDesignJobAndTheDesignJobStays) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = insert_pack(db);
  db.exec("INSERT INTO jobs (id, kind, core) VALUES (1, 'design', 'd'), (2, 'design', 'd')");
  int64_t style = lab::load_tech_pack(db, pack)->style_id;
  EXPECT_EQ(lab::load_tech_pack_by_style(db, style)->id, pack);
  EXPECT_FALSE(lab::load_tech_pack_by_design_job(db, 1));
  lab::set_pack_design_job(db, pack, 1);
  lab::set_pack_design_job(db, pack, 2);  // the first one recorded stays
  EXPECT_EQ(lab::load_tech_pack(db, pack)->design_job_id, 1);
  EXPECT_EQ(lab::load_tech_pack_by_design_job(db, 1)->id, pack);
  EXPECT_FALSE(lab::load_tech_pack(db, 999));
  // The loaders answer a missing pack with an empty result, but setting the design job and listing
  // versions fail with not_found, so a caller can tell an unknown pack from one that has no
  // versions.
  EXPECT_EQ(testing::failure_text([&] { lab::set_pack_design_job(db, 999, 1); }),
            "404 not_found: tech pack not found: id 999");
  EXPECT_EQ(testing::failure_text([&] { lab::list_pack_versions(db, 999); }),
            "404 not_found: tech pack not found: id 999");
}

TEST(PackLoaders, SizeSetsAsCompactArrays) {
  EXPECT_EQ(lab::size_set_to_json({}), "[]");
  EXPECT_EQ(lab::size_set_to_json({"S", "M \"tall\"", "২"}), R"(["S","M \"tall\"","২"])");
}

TEST(WorkingVersion, AFirstVersionComesAtTheFirstLoadAndOnlyThen) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = insert_pack(db);
  // The pack has no version, so this load creates one and points the pack at it. The sizes S and M
  // and the base size M checked below come from the pack that insert_pack makes.
  auto [p, v] = lab::load_pack_with_current_version(db, pack);
  EXPECT_EQ(v.version_no, 1);
  EXPECT_EQ(v.version_label, "v1");
  EXPECT_EQ(v.change_summary, "Working draft");
  EXPECT_EQ(v.lifecycle_status, "Draft");
  EXPECT_EQ(v.source, "ai");
  EXPECT_EQ(v.size_set, (std::vector<std::string>{"S", "M"}));
  EXPECT_EQ(v.base_size, "M");
  EXPECT_FALSE(v.issued_at);
  EXPECT_FALSE(v.created_by_user_id);
  // The returned pack must already carry the new pointer, as the stored row does; otherwise the
  // caller would go on with a record from before the version was made.
  EXPECT_EQ(p.current_version_id, v.id);
  EXPECT_EQ(lab::load_tech_pack(db, pack)->current_version_id, v.id);
  auto again = lab::load_pack_with_current_version(db, pack);
  EXPECT_EQ(again.version.id, v.id);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1", pack), 1);
  // Asking for a first version when one exists returns that version's id instead of opening a
  // second one.
  EXPECT_EQ(lab::create_first_working_version(db, pack), v.id);
}

TEST(WorkingVersion, TheFirstVersionTakesTheDraftNumberAndTheChartAsItIsNow) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  db.exec(
      "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES "
      "(1, 'Men', '[]', '[]', 3), (2, 'Gone', '[]', '[]', 1)");
  // The second argument is the pack's draft number, so its first version is v4 although no version
  // comes before it.
  int64_t with_chart = insert_pack(db, 4);
  int64_t gone_chart = insert_pack(db);
  db.execute("UPDATE tech_packs SET chart_id = 1 WHERE id = ?1", with_chart);
  db.execute("UPDATE tech_packs SET chart_id = 2 WHERE id = ?1", gone_chart);
  db.exec(
      "PRAGMA foreign_keys = OFF; DELETE FROM size_charts WHERE id = 2; PRAGMA foreign_keys = ON");

  auto v = lab::load_pack_with_current_version(db, with_chart).version;
  EXPECT_EQ(v.version_no, 4);
  EXPECT_EQ(v.version_label, "v4");
  // The version stores the chart's version and name beside its id, here 3 and Men, so it records
  // the chart as it stood when the version was made.
  EXPECT_EQ(v.chart_id, 1);
  EXPECT_EQ(v.chart_version, 3);
  EXPECT_EQ(v.chart_name, "Men");
  // Only a workspace whose references were not enforced can name a chart
  // that is gone; the first version still takes the pack's chart id.
  db.exec("PRAGMA foreign_keys = OFF");
  auto w = lab::load_pack_with_current_version(db, gone_chart).version;
  db.exec("PRAGMA foreign_keys = ON");
  EXPECT_EQ(w.chart_id, 2);
  // With the chart row gone there is nothing to read these two from, while the id still comes from
  // the pack.
  EXPECT_FALSE(w.chart_version);
  EXPECT_FALSE(w.chart_name);
  EXPECT_EQ(testing::failure_text([&] { lab::load_pack_with_current_version(db, 77); }),
            "404 not_found: tech pack not found: id 77");
}

// A frozen version found as the current one is never handed out for editing:
// the next working version opens after it, as a freeze opens one.
TEST(WorkingVersion, AFrozenCurrentVersionGetsANewWorkingVersionAfterIt) {
  // Both rounds must arrive at frozen version 2, once through the pointer and once because it has
  // the highest number.
  for (bool pointer_names_it : {false, true}) {
    SCOPED_TRACE(pointer_names_it ? "pointer names the frozen version" : "NULL pointer");
    testing::TestWorkspace ws;
    auto& db = ws.core().db;
    int64_t pack = insert_pack(db, 2, R"(["S","M","L"])");
    insert_version(db, pack, 1, true);
    int64_t frozen = insert_version(db, pack, 2, true);
    // These chart values are set on the version and not on the pack, so finding 5 and Men on the
    // new version shows they were copied from the frozen one.
    db.execute("UPDATE tech_pack_versions SET chart_version = 5, chart_name = 'Men' WHERE id = ?1",
               frozen);
    if (pointer_names_it) {
      db.execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", frozen, pack);
    }
    db.execute("INSERT INTO tech_pack_colourways (version_id, name) VALUES (?1, 'Indigo')", frozen);
    db.execute(
        "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_role) VALUES "
        "(?1, 'Draft', 'approved', 'CEO')",
        frozen);

    auto [p, w] = lab::load_pack_with_current_version(db, pack);
    EXPECT_NE(w.id, frozen);
    // The new number is one above the frozen version's 2, and the pack's draft number moves to 3
    // with it.
    EXPECT_EQ(w.version_no, 3);
    EXPECT_EQ(w.version_label, "v3");
    EXPECT_EQ(w.change_summary, "Working draft");
    EXPECT_FALSE(w.issued_at);
    EXPECT_EQ(w.chart_version, 5);
    EXPECT_EQ(w.chart_name, "Men");
    EXPECT_EQ(w.size_set, (std::vector<std::string>{"S", "M", "L"}));
    EXPECT_EQ(p.current_version_id, w.id);
    EXPECT_EQ(p.draft_version_no, 3);
    EXPECT_EQ(lab::load_tech_pack_version(db, frozen)->superseded_by_version_id, w.id);
    // The content came along; the approvals stayed on the version they were given on.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tech_pack_colourways WHERE version_id = ?1", w.id),
              1);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tech_pack_approvals WHERE version_id = ?1", w.id), 0);
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tech_pack_colourways WHERE version_id = ?1", frozen),
              1);
    // Once open, the new version is the working one: no further version.
    EXPECT_EQ(lab::load_pack_with_current_version(db, pack).version.id, w.id);
    // The three rows are the two inserted above and the one opened by the first load. A fourth
    // would mean that a repeated load opens yet another version.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1", pack),
              3);
  }
}

}  // namespace
}  // namespace loomaris
