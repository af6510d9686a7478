// The revision log: what a row carries when its pack or version has no seal
// yet, the section change that refreshes first and records the new seal (or
// writes nothing), and the route that lists the log.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// GoogleTest builds a new fixture object for each test, so a test starts with its own workspace
// and an empty log. The exact row counts and the unused id 404 below rely on that.
class RevisionLog : public ::testing::Test {
 protected:
  db::Connection& db() { return ws.core().db; }
  std::vector<lab::TechPackRevision> log(int64_t pack) {
    return lab::list_tech_pack_revisions(db(), pack);
  }
  // The result is dereferenced without a check, so the version must exist and already carry a
  // seal. For a version made without one, such as `raw` in the first test, read the row's optional
  // hash instead.
  std::string hash_of(int64_t version) {
    return *db().query_opt_text("SELECT snapshot_hash FROM tech_pack_versions WHERE id = ?1",
                                version);
  }
  testing::TestWorkspace ws;
};

TEST_F(RevisionLog, WithoutAVersionOrASealTheRowNamesNone) {
  int64_t pack = testing::insert_pack(db());
  // No pointer yet: the created row of a new pack.
  lab::insert_tech_pack_revision(db(), pack, "1.0", lab::RevisionEvent::Created, "Pack created",
                                 std::nullopt, std::nullopt);
  // A version made but never sealed.
  int64_t raw = testing::insert_version(db(), pack, 1, false);
  // The pointer is moved by hand so that the next row, which is again given no version id, has one
  // to find. Without this update the second row would name no version, just as the first does.
  db().execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", raw, pack);
  lab::insert_tech_pack_revision(db(), pack, "Draft", lab::RevisionEvent::Locked, "Pack locked",
                                 std::nullopt, std::nullopt);
  auto rows = log(pack);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].event_type, "created");
  EXPECT_EQ(rows[0].version_id, std::nullopt);
  EXPECT_EQ(rows[0].snapshot_hash, std::nullopt);
  EXPECT_EQ(rows[0].field_summary, std::nullopt);
  EXPECT_EQ(rows[1].version_id, raw);  // the pointer's version when none is given
  EXPECT_EQ(rows[1].snapshot_hash, std::nullopt);
  EXPECT_EQ(rows[1].actor_user_id, std::nullopt);
}

TEST_F(RevisionLog, ASectionChangeRecordsTheSealAfterTheChange) {
  int64_t pack = testing::insert_pack(db());
  // `insert_pack` leaves the version pointer empty, so this call also creates the first working
  // version. That version comes with a seal, which `hash_of` needs on the next line.
  auto [p, version] = lab::load_pack_with_current_version(db(), pack);
  std::string before = hash_of(version.id);
  // The line goes in by plain SQL, so the stored seal still describes the version without it. The
  // seal can then change only through the refresh inside `record_section_change`.
  db().execute(
      "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
      "specification, placement, unit) VALUES (?1, 'F-01', 'main fabric', 'Poplin', '', '', 'm')",
      version.id);
  // The 3 is the caller's own count and goes into the summary as given. The table holds a single
  // BOM line here, so a count taken from the rows would show up as 1.
  lab::record_section_change(db(), pack, version, "bom", "BOM updated", 3);
  auto rows = log(pack);
  ASSERT_EQ(rows.size(), 1u);
  const auto& r = rows[0];
  EXPECT_EQ(r.event_type, "content_changed");
  EXPECT_EQ(r.version, version.version_label);
  EXPECT_EQ(r.note, "BOM updated");
  EXPECT_EQ(r.version_id, version.id);
  EXPECT_EQ(r.field_summary, json::parse_strict(R"({"count":3,"section":"bom"})"));
  EXPECT_NE(hash_of(version.id), before);
  // The row must carry the new seal. A row written before the refresh would hold the value kept in
  // `before` and fail here.
  EXPECT_EQ(r.snapshot_hash, hash_of(version.id));
  // The earlier comparison works on parsed values and would accept other spacing. This one fixes
  // the stored text itself: `count` before `section` and no blanks. It needs no WHERE because the
  // log has one row.
  EXPECT_EQ(*db().query_opt_text("SELECT field_summary_json FROM tech_pack_revisions"),
            R"({"count":3,"section":"bom"})");
}

TEST_F(RevisionLog, AFailedRefreshWritesNoRowAlsoInsideTheWritersTransaction) {
  int64_t pack = testing::insert_pack(db());
  auto [p, version] = lab::load_pack_with_current_version(db(), pack);
  // The trigger comes after the version is made, so making it is not blocked. From here an UPDATE
  // that sets `snapshot_json` is aborted, which stops the refresh before a revision can be
  // written.
  db().exec(
      "CREATE TRIGGER no_seal BEFORE UPDATE OF snapshot_json ON tech_pack_versions "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_NE(testing::failure_text([&] {
              lab::record_section_change(db(), pack, version, "poms", "Measurements updated", 0);
            }),
            "ok");
  EXPECT_TRUE(log(pack).empty());
  // A writer that catches the failure keeps its own transaction usable.
  {
    // ABORT undoes the failing statement but leaves the transaction open. `record_section_change`
    // must likewise undo no more than its own work: if it rolled back the outer transaction, the
    // new base size would be lost along with it.
    db::Transaction tx(db());
    db().execute("UPDATE tech_packs SET base_size = 'L' WHERE id = ?1", pack);
    EXPECT_NE(testing::failure_text([&] {
                lab::record_section_change(db(), pack, version, "poms", "Measurements updated", 0);
              }),
              "ok");
    tx.commit();
  }
  EXPECT_TRUE(log(pack).empty());
  EXPECT_EQ(lab::require_tech_pack(db(), pack).base_size, "L");
}

TEST_F(RevisionLog, ARowForNoPackFailsOnItsForeignKey) {
  auto reply = testing::failure_reply([&] {
    // No pack has the id 404. The insert does not look for the pack first with a message of its
    // own, and the broken foreign key surfaces as a 409 conflict, unlike the 404 that the listing
    // route gives.
    lab::insert_tech_pack_revision(db(), 404, "1.0", lab::RevisionEvent::Note, "x", std::nullopt,
                                   std::nullopt);
  });
  EXPECT_EQ(reply.status, 409);
}

TEST_F(RevisionLog, TheRouteListsInIdOrderWithSummariesAsValues) {
  int64_t pack = testing::insert_pack(db());
  EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/" + std::to_string(pack) + "/revisions").body,
            json::parse_strict(R"({"revisions":[]})"));
  // The three summaries are an object with its keys out of order, text that is not JSON, and SQL
  // NULL. The last two both come back as null, so one unreadable summary does not make the whole
  // listing fail.
  for (const char* summary :
       std::initializer_list<const char*>{R"({"b":1,"a":"x"})", "not json", nullptr}) {
    // `created_at` is the same in the three rows, so sorting by time could not settle their order
    // and the ids have to. `event_type` is left out, and the column's default is what shows as
    // "note" below.
    db().execute(
        "INSERT INTO tech_pack_revisions (tech_pack_id, version, note, created_at, "
        "field_summary_json) VALUES (?1, 'v1', 'n', 'same time', ?2)",
        pack, summary ? std::optional<std::string>(summary) : std::nullopt);
  }
  auto reply = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(pack) + "/revisions");
  ASSERT_EQ(reply.status, 200);
  const auto& rows = reply.body["revisions"];
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_LT(rows[0]["id"], rows[1]["id"]);
  EXPECT_LT(rows[1]["id"], rows[2]["id"]);
  EXPECT_EQ(rows[0]["field_summary"], json::parse_strict(R"({"a":"x","b":1})"));
  EXPECT_TRUE(rows[1]["field_summary"].is_null());
  EXPECT_TRUE(rows[2]["field_summary"].is_null());
  // The exact key count makes the test fail when a field is added to or dropped from the listing.
  EXPECT_EQ(rows[0].size(), 11u);
  EXPECT_EQ(rows[0]["event_type"], "note");

  // A pack that does not exist is an error, while a pack without rows gives the empty list checked
  // at the top.
  auto missing = ws.call("GET", "/api/v1/tech-packs/404/revisions");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(testing::error_message(missing), "tech pack not found: id 404");
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/tech-packs/x/revisions")),
            "invalid id: x");
}

}  // namespace
}  // namespace loomaris
