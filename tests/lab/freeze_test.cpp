// Freezing: the frozen version keeps its rows byte for byte and its seal, the
// new working version holds a copy of every child row with every link on the
// copies, the database's own foreign-key check is clean, and a freeze that
// fails half-way leaves nothing of itself.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include "base/digest.hpp"
#include "json/strict_reader.hpp"
#include "lab/freeze.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// Every child table that hangs off a version directly.
const char* const kVersionTables[] = {
    "tech_pack_colourways",       "tech_pack_poms",           "tech_pack_bom_lines",
    "tech_pack_construction_ops", "tech_pack_callouts",       "tech_pack_artwork_placements",
    "tech_pack_qc_checkpoints",   "tech_pack_lab_tests",      "tech_pack_sample_schedule",
    "tech_pack_assets",           "tech_pack_version_details"};

// Every stored value of the version's rows with its storage class, the POM
// values and callout links included: the bytes the rows hold.
std::string version_rows(db::Connection& db, int64_t version) {
  std::string out;
  auto dump = [&](const std::string& sql) {
    auto st = db.prepare(sql);
    st.bind(1, version);
    while (st.step()) {
      for (int c = 0; c < st.column_count(); ++c) {
        switch (st.column_type(c)) {
          case db::ColumnType::Null:
            out += "NULL";
            break;
          case db::ColumnType::Integer:
            out += "i" + std::to_string(st.get_int64(c));
            break;
          case db::ColumnType::Real:
            out += "r" + std::to_string(st.get_double(c));
            break;
          default:
            out += "t" + st.get_text(c);
        }
        out += '|';
      }
      out += '\n';
    }
  };
  for (const char* table : kVersionTables) {
    dump(std::string("SELECT * FROM ") + table + " WHERE version_id = ?1 ORDER BY rowid");
  }
  dump(
      "SELECT v.* FROM tech_pack_pom_values v JOIN tech_pack_poms p ON p.id = v.pom_id WHERE "
      "p.version_id = ?1 ORDER BY v.id");
  dump(
      "SELECT l.* FROM tech_pack_callout_bom_lines l JOIN tech_pack_callouts c ON c.id = "
      "l.callout_id WHERE c.version_id = ?1 ORDER BY l.callout_id, l.bom_line_id");
  dump("SELECT * FROM tech_pack_approvals WHERE version_id = ?1 ORDER BY id");
  dump("SELECT snapshot_json, snapshot_hash FROM tech_pack_versions WHERE id = ?1");
  return out;
}

int64_t count(db::Connection& db, const std::string& sql, int64_t version) {
  return db.query_int64(sql, version);
}

class Freeze : public ::testing::Test {
 protected:
  void SetUp() override {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash) VALUES (7, 'nadia', 'Designer', "
        "'x'), (8, 'omar', 'Merchandiser', 'x')");
    pack = testing::insert_pack(db());
    v1 = lab::create_first_working_version(db(), pack);
    testing::fill_version(db(), pack, v1);
    db().execute(
        "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_role) VALUES (?1, "
        "'Draft', 'approved', 'CEO')",
        v1);
  }
  db::Connection& db() { return ws.core().db; }
  ApiReply freeze(const Json& body = Json::object()) {
    return ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/versions", body);
  }
  std::string stored(int64_t version, const char* column) {
    return *db().query_opt_text(
        std::string("SELECT ") + column + " FROM tech_pack_versions WHERE id = ?1", version);
  }
  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t v1 = 0;
};

TEST_F(Freeze, OpensACopyWithEveryRowAndLinkAndKeepsTheFrozenRowsByteForByte) {
  auto reply = freeze(Json{{"change_summary", "First issue"}, {"actor_id", 7}});
  ASSERT_EQ(reply.status, 201) << testing::error_message(reply);
  const std::string frozen_rows = version_rows(db(), v1);
  int64_t v2 = reply.body["tech_pack"]["current_version_id"];
  ASSERT_NE(v2, v1);

  // The reply: the frozen version with its flags, the view on the new one.
  const Json& frozen = reply.body["frozen_version"];
  EXPECT_EQ(frozen["id"], v1);
  EXPECT_EQ(frozen["is_frozen"], true);
  EXPECT_EQ(frozen["is_working"], false);
  EXPECT_EQ(frozen["change_summary"], "First issue");
  EXPECT_EQ(frozen["superseded_by_version_id"], v2);
  EXPECT_FALSE(frozen["issued_at"].is_null());
  EXPECT_EQ(reply.body["tech_pack"]["version"]["version_label"], "v2");
  EXPECT_EQ(reply.body["tech_pack"]["draft_version_no"], 2);
  // The view is the one the pack's own request answers, made from the copied rows.
  EXPECT_EQ(reply.body["tech_pack"],
            ws.call("GET", "/api/v1/tech-packs/" + std::to_string(pack)).body);

  auto working = *lab::load_tech_pack_version(db(), v2);
  EXPECT_EQ(working.version_no, 2);
  EXPECT_EQ(working.change_summary, "Working draft");
  EXPECT_EQ(working.created_by_user_id, 7);
  EXPECT_FALSE(working.issued_at);
  EXPECT_EQ(working.size_set, (std::vector<std::string>{"XS", "S", "M"}));
  EXPECT_EQ(working.base_size, "S");

  // Every child row copied, approvals excepted.
  for (const char* table : kVersionTables) {
    std::string sql = std::string("SELECT COUNT(*) FROM ") + table + " WHERE version_id = ?1";
    EXPECT_EQ(count(db(), sql, v2), count(db(), sql, v1)) << table;
    EXPECT_GT(count(db(), sql, v2), 0) << table;
  }
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM tech_pack_approvals WHERE version_id = ?1", v2), 0);
  const char* copied_values =
      "SELECT COUNT(*) FROM tech_pack_pom_values v JOIN tech_pack_poms p ON p.id = v.pom_id "
      "WHERE p.version_id = ?1";
  EXPECT_EQ(count(db(), copied_values, v2), count(db(), copied_values, v1));
  // Every link of the copy names a row of the copy; none is lost on the way.
  const char* links_outside[] = {
      "SELECT COUNT(*) FROM tech_pack_bom_lines b WHERE b.version_id = ?1 AND (b.colourway_id IS "
      "NULL OR b.colourway_id NOT IN (SELECT id FROM tech_pack_colourways WHERE version_id = ?1))",
      "SELECT COUNT(*) FROM tech_pack_construction_ops o WHERE o.version_id = ?1 AND "
      "(o.thread_bom_line_id IS NULL OR o.thread_bom_line_id NOT IN (SELECT id FROM "
      "tech_pack_bom_lines WHERE version_id = ?1))",
      "SELECT COUNT(*) FROM tech_pack_callouts c WHERE c.version_id = ?1 AND "
      "(c.construction_op_id IS NULL OR c.construction_op_id NOT IN (SELECT id FROM "
      "tech_pack_construction_ops WHERE version_id = ?1))",
      "SELECT COUNT(*) FROM tech_pack_callout_bom_lines l JOIN tech_pack_callouts c ON c.id = "
      "l.callout_id WHERE c.version_id = ?1 AND l.bom_line_id NOT IN (SELECT id FROM "
      "tech_pack_bom_lines WHERE version_id = ?1)",
  };
  for (const char* sql : links_outside) {
    EXPECT_EQ(count(db(), sql, v2), 0) << sql;
    EXPECT_EQ(count(db(), sql, v1), 0) << sql;
  }
  EXPECT_EQ(
      testing::run_command("sqlite3 " + testing::shell_quote((ws.dir() / "loomaris.db").string()) +
                           " 'PRAGMA foreign_key_check'"),
      "");

  // The seal: the stored bytes hash to the stored seal, and the revision names it.
  const std::string sealed = stored(v1, "snapshot_hash");
  EXPECT_EQ(sha256_hex(stored(v1, "snapshot_json")), sealed);
  EXPECT_EQ(sha256_hex(stored(v2, "snapshot_json")), stored(v2, "snapshot_hash"));
  auto log = lab::list_tech_pack_revisions(db(), pack);
  ASSERT_FALSE(log.empty());
  const auto& last = log.back();
  EXPECT_EQ(last.event_type, "frozen");
  EXPECT_EQ(last.note, "Version v1 frozen — First issue");
  EXPECT_EQ(last.version, "v1");
  EXPECT_EQ(last.snapshot_hash, sealed);
  EXPECT_EQ(*db().query_opt_text("SELECT field_summary_json FROM tech_pack_revisions WHERE id = "
                                 "?1",
                                 last.id),
            R"({"frozen_version_id":)" + std::to_string(v1) + R"(,"new_working_version_id":)" +
                std::to_string(v2) + R"(,"snapshot_hash":")" + sealed + R"("})");
  // The sealed document is the one of the version, its approval included.
  Json document = json::parse_strict(stored(v1, "snapshot_json"));
  EXPECT_EQ(document["version_label"], "v1");
  EXPECT_EQ(document["approvals"].size(), 1u);

  // Later edits, status moves and freezes change the working copy only.
  db().execute("UPDATE tech_pack_poms SET name = 'Edited' WHERE version_id = ?1", v2);
  db().execute("DELETE FROM tech_pack_qc_checkpoints WHERE version_id = ?1", v2);
  ASSERT_EQ(freeze().status, 201);
  EXPECT_TRUE(version_rows(db(), v1) == frozen_rows);
  EXPECT_EQ(lab::load_tech_pack_version(db(), v2)->issued_at.has_value(), true);
  EXPECT_EQ(lab::require_tech_pack(db(), pack).draft_version_no, 3);
}

// The new working version's snapshot is made from the rows read for the one
// it copies, not read back: it must be the document its own tables give, with
// links into another pack's rows gone and every link of the copy renumbered.
TEST_F(Freeze, TheNewVersionsSnapshotIsTheOneItsTablesGive) {
  const int64_t other_pack = testing::insert_pack(db());
  const int64_t other = lab::create_first_working_version(db(), other_pack);
  testing::fill_version(db(), other_pack, other);
  const std::string outside = std::to_string(other);
  const std::string own = std::to_string(v1);
  db().exec(
      "UPDATE tech_pack_bom_lines SET colourway_id = (SELECT max(id) FROM tech_pack_colourways "
      "WHERE version_id = " +
      outside +
      ") WHERE id = (SELECT min(id) FROM tech_pack_bom_lines "
      "WHERE version_id = " +
      own +
      "); UPDATE tech_pack_construction_ops SET "
      "thread_bom_line_id = (SELECT max(id) FROM tech_pack_bom_lines WHERE version_id = " +
      outside +
      ") WHERE id = (SELECT min(id) FROM tech_pack_construction_ops WHERE version_id "
      "= " +
      own +
      "); UPDATE tech_pack_callouts SET construction_op_id = (SELECT max(id) FROM "
      "tech_pack_construction_ops WHERE version_id = " +
      outside +
      ") WHERE id = (SELECT min(id) "
      "FROM tech_pack_callouts WHERE version_id = " +
      own +
      "); INSERT INTO "
      "tech_pack_callout_bom_lines (callout_id, bom_line_id) SELECT (SELECT max(id) FROM "
      "tech_pack_callouts WHERE version_id = " +
      own +
      "), (SELECT max(id) FROM "
      "tech_pack_bom_lines WHERE version_id = " +
      outside + ")");
  lab::refresh_version_snapshot(db(), pack);
  ASSERT_EQ(lab::freeze_tech_pack_version(db(), pack, std::nullopt, std::nullopt,
                                          lab::FreezeReadiness::Ignored)
                .working.version_no,
            2);
  auto [p, working] = lab::load_pack_with_current_version(db(), pack);
  const lab::TechPackSnapshot rebuilt = lab::build_version_snapshot(db(), p, working);
  EXPECT_EQ(stored(working.id, "snapshot_json"), rebuilt.text);
  EXPECT_EQ(stored(working.id, "snapshot_hash"), rebuilt.hash);
  Json document = json::parse_strict(rebuilt.text);
  EXPECT_TRUE(document["bom"][0]["colourway_id"].is_null());
  EXPECT_FALSE(document["assets"].empty());
}

// Another program freezes the version while this one waits for the write
// lock: the freeze reads what decides it only once it holds the lock, so it
// seals the next version and never the one already sealed.
TEST_F(Freeze, AVersionSealedByAnotherProgramIsNotSealedAgain) {
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((ws.dir() / "loomaris.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  auto freezing = std::async(std::launch::async, [&] {
    return lab::freeze_tech_pack_version(db(), pack, std::string("Ours"), std::nullopt,
                                         lab::FreezeReadiness::Ignored);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::string sealed_there =
      "UPDATE tech_pack_versions SET issued_at = '2000-01-01 "
      "00:00:00', change_summary = 'Theirs' WHERE id = " +
      std::to_string(v1) + "; COMMIT";
  EXPECT_EQ(sqlite3_exec(other, sealed_there.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  const lab::FreezeResult ours = freezing.get();
  EXPECT_NE(ours.frozen.id, v1);
  EXPECT_EQ(ours.frozen.change_summary, "Ours");
  auto theirs = *lab::load_tech_pack_version(db(), v1);
  EXPECT_EQ(theirs.issued_at, "2000-01-01 00:00:00");
  EXPECT_EQ(theirs.change_summary, "Theirs");
}

// The last snapshot is compared with the stored bytes: a stored document that
// is not the rows' (written by hand, here) is replaced with theirs and sealed
// by their own hash.
TEST_F(Freeze, AStoredDocumentThatIsNotTheRowsIsReplacedBeforeTheSeal) {
  auto [p, version] = lab::load_pack_with_current_version(db(), pack);
  const lab::TechPackSnapshot rows = lab::build_version_snapshot(db(), p, version);
  db().execute("UPDATE tech_pack_versions SET snapshot_json = '{\"edited\":true}' WHERE id = ?1",
               v1);
  lab::freeze_tech_pack_version(db(), pack, std::nullopt, std::nullopt,
                                lab::FreezeReadiness::Ignored);
  EXPECT_EQ(stored(v1, "snapshot_json"), rows.text);
  EXPECT_EQ(stored(v1, "snapshot_hash"), rows.hash);
  EXPECT_EQ(sha256_hex(rows.text), rows.hash);
}

TEST_F(Freeze, AFreezeThatFailsHalfWayLeavesNothing) {
  // The refresh before the readiness check is the freeze's only write outside
  // its transaction; with the rows unchanged it rewrites the same bytes.
  lab::refresh_version_snapshot(db(), pack);
  const std::string before_rows = version_rows(db(), v1);
  const int64_t versions = db().query_int64("SELECT COUNT(*) FROM tech_pack_versions");
  const int64_t revisions = db().query_int64("SELECT COUNT(*) FROM tech_pack_revisions");
  const char* failures[] = {
      // In the middle of the copy, after most tables were copied.
      "CREATE TRIGGER fail AFTER INSERT ON tech_pack_callout_bom_lines BEGIN SELECT RAISE(ABORT, "
      "'copy broke'); END",
      // At the new version's seal.
      "CREATE TRIGGER fail BEFORE UPDATE OF snapshot_hash ON tech_pack_versions WHEN "
      "new.version_no = 2 BEGIN SELECT RAISE(ABORT, 'seal broke'); END",
      // At the frozen revision, the last write.
      "CREATE TRIGGER fail BEFORE INSERT ON tech_pack_revisions WHEN new.event_type = 'frozen' "
      "BEGIN SELECT RAISE(ABORT, 'log broke'); END",
  };
  for (const char* trigger : failures) {
    SCOPED_TRACE(trigger);
    db().exec(trigger);
    auto reply = freeze();
    EXPECT_GE(reply.status, 400);
    db().exec("DROP TRIGGER fail");
    EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_versions"), versions);
    EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_revisions"), revisions);
    EXPECT_TRUE(version_rows(db(), v1) == before_rows);
    auto version = *lab::load_tech_pack_version(db(), v1);
    EXPECT_FALSE(version.issued_at);
    EXPECT_FALSE(version.superseded_by_version_id);
    EXPECT_EQ(lab::require_tech_pack(db(), pack).current_version_id, v1);
    EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_poms"),
              count(db(), "SELECT COUNT(*) FROM tech_pack_poms WHERE version_id = ?1", v1));
  }
  EXPECT_EQ(freeze().status, 201);
}

TEST_F(Freeze, RefusalsAndSummaries) {
  // One blocker stops the plain freeze and names itself.
  db().exec(
      "DELETE FROM tech_pack_callout_bom_lines WHERE callout_id IN (SELECT id FROM "
      "tech_pack_callouts WHERE callout_code = 'C-0'); UPDATE tech_pack_callouts SET "
      "construction_op_id = NULL WHERE callout_code = 'C-0'");
  auto refused = freeze();
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(testing::error_message(refused),
            "validation error: 1 blocker(s) stop v1 from freezing — first: Callout C-0 (Placket) "
            "does not reference a construction operation or a BOM line — a factory cannot act on "
            "it.");
  EXPECT_FALSE(lab::load_tech_pack_version(db(), v1)->issued_at);
  // Forced, the same pack seals.
  auto forced = lab::freeze_tech_pack_version(db(), pack, std::nullopt, std::nullopt,
                                              lab::FreezeReadiness::Ignored);
  EXPECT_EQ(forced.frozen.change_summary, "Working draft");
  EXPECT_EQ(forced.working.version_label, "v2");
  EXPECT_EQ(forced.working.created_by_user_id, std::nullopt);
  EXPECT_EQ(lab::list_tech_pack_revisions(db(), pack).back().note, "Version v1 frozen");

  // An empty summary is a summary.
  db().exec(
      "UPDATE tech_pack_callouts SET construction_op_id = (SELECT MIN(id) FROM "
      "tech_pack_construction_ops WHERE version_id = (SELECT current_version_id FROM "
      "tech_packs)) WHERE construction_op_id IS NULL");
  ASSERT_EQ(freeze(Json{{"change_summary", ""}, {"actor_id", 1.5}}).status, 201);
  EXPECT_EQ(lab::list_tech_pack_revisions(db(), pack).back().note, "Version v2 frozen — ");

  // A locked pack refuses before its snapshot is refreshed.
  db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", pack);
  int64_t v3 = *lab::require_tech_pack(db(), pack).current_version_id;
  db().execute("UPDATE tech_pack_poms SET name = 'changed' WHERE version_id = ?1", v3);
  const std::string seal = stored(v3, "snapshot_hash");
  auto locked = freeze();
  EXPECT_EQ(locked.status, 409);
  EXPECT_EQ(testing::error_message(locked), "tech pack is locked");
  EXPECT_EQ(stored(v3, "snapshot_hash"), seal);

  // The guard: a user who may not edit, a user who does not exist.
  db().execute("UPDATE tech_packs SET locked = 0 WHERE id = ?1", pack);
  EXPECT_EQ(freeze(Json{{"actor_id", 8}}).status, 403);
  EXPECT_EQ(freeze(Json{{"actor_id", 99}}).status, 404);
  EXPECT_EQ(ws.call("POST", "/api/v1/tech-packs/404/versions", Json::object()).status, 404);
}

TEST_F(Freeze, APackWithoutVersionsFreezesItsFirst) {
  int64_t bare = testing::insert_pack(db());
  auto result = lab::freeze_tech_pack_version(db(), bare, std::nullopt, std::nullopt,
                                              lab::FreezeReadiness::Ignored);
  EXPECT_EQ(result.frozen.version_label, "v1");
  EXPECT_EQ(result.working.version_label, "v2");
  EXPECT_EQ(sha256_hex(stored(result.frozen.id, "snapshot_json")), result.frozen.snapshot_hash);
}

}  // namespace
}  // namespace loomaris
