// Status, lock, approvals and download through their routes: the status moves
// forward only, the lock refuses every writer and never itself, a status
// change records the seal that carries it, approvals freeze and lock, and a
// download leaves the lock as it found it.
#include <gtest/gtest.h>

#include "base/digest.hpp"
#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "lab/working_version.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// These ids must match the users SetUp inserts: 1 is the CEO, 2 the Project Manager, 3 the
// Designer, who may not approve. If the two drift apart, the permission cases test the wrong
// person.
constexpr int64_t kCeo = 1;
constexpr int64_t kPm = 2;
constexpr int64_t kDesigner = 3;

// Each test starts from a fresh workspace with one pack whose first working version is filled.
// Other starting states are written with SQL, which leaves no revision behind, and the behaviour
// under test is then driven through the routes.
class PackLifecycle : public ::testing::Test {
 protected:
  // Pack, version and content come in this order because each step takes the id the one before
  // returned. v1 stays the id of the first version even after a freeze opens a later one.
  void SetUp() override {
    db().exec(
        "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'ceo', 'CEO', "
        "'x', 1), "
        "(2, 'pm1', 'Project Manager', 'x', 0), (3, 'des', 'Designer', 'x', 0)");
    pack = testing::insert_pack(db());
    v1 = lab::create_first_working_version(db(), pack);
    testing::fill_version(db(), pack, v1);
  }
  db::Connection& db() { return ws.core().db; }
  ApiReply post(const std::string& action, Json body) {
    return ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/" + action,
                   std::move(body));
  }
  // Status and error text are joined so that one comparison covers both. A success has no error
  // text, which leaves "200 " with its trailing space; a refusal reads like "409 tech pack is
  // locked".
  std::string answer(const ApiReply& reply) {
    return std::to_string(reply.status) + " " + testing::error_message(reply);
  }
  lab::TechPack record() { return lab::require_tech_pack(db(), pack); }
  // Each revision becomes one line, such as "locked PP Approved: Pack locked", and the expected
  // lists depend on the oldest entry coming first. For a status or lock event the version field
  // holds the pack's status, for a freeze a label such as v1.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const auto& r : lab::list_tech_pack_revisions(db(), pack)) {
      out.push_back(r.event_type + " " + r.version + ": " + r.note);
    }
    return out;
  }
  testing::TestWorkspace ws;
  int64_t pack = 0;
  int64_t v1 = 0;
};

TEST_F(PackLifecycle, TheStatusMovesForwardOnly) {
  // The order is Draft, Issued for Proto, PP Approved, Approved for Bulk. Steps may be skipped,
  // staying put is refused, and a stored status outside the list behaves here like Draft: Legacy
  // can move to Issued for Proto but not to Draft. A title must match exactly, so " Draft" is
  // refused, while two spaces count as an empty field.
  struct Case {
    const char* stored;
    const char* requested;
    const char* answer;  // "200 " on success
  } cases[] = {
      {"Draft", "Approved for Bulk", "200 "},
      {"Draft", "Issued for Proto", "200 "},
      {"PP Approved", "Issued for Proto",
       "409 invalid status transition: PP Approved -> Issued for Proto (lifecycle moves forward "
       "only)"},
      {"Draft", "Draft",
       "409 invalid status transition: Draft -> Draft (lifecycle moves forward "
       "only)"},
      {"Draft", "pp approved",
       "400 validation error: status must be one of Draft, Issued for Proto, PP Approved, "
       "Approved for Bulk, got \"pp approved\""},
      {"Draft", " Draft",
       "400 validation error: status must be one of Draft, Issued for Proto, PP Approved, "
       "Approved for Bulk, got \" Draft\""},
      {"Legacy", "Issued for Proto", "200 "},
      {"Legacy", "Draft",
       "409 invalid status transition: Legacy -> Draft (lifecycle moves forward only)"},
      {"Draft", "  ", "400 missing or empty field: status"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " -> " + c.requested);
    // The cases share one pack, and the first moves it to Approved for Bulk, from where no later
    // move could succeed, so the start is rewritten for each case. SQL also lets in Legacy, which
    // the route would not accept as a title.
    db().execute("UPDATE tech_packs SET status = ?1 WHERE id = ?2", c.stored, pack);
    auto reply = post("status", Json{{"status", c.requested}, {"actor_id", kPm}});
    EXPECT_EQ(answer(reply), c.answer);
    EXPECT_EQ(record().status, reply.status == 200 ? c.requested : c.stored);
  }
}

TEST_F(PackLifecycle, AStatusChangeRecordsItsApprovalAndTheSealThatCarriesIt) {
  auto reply = post("status", Json{{"status", "PP Approved"}, {"actor_id", kPm}});
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["status"], "PP Approved");
  // The exact member count catches a member added to or dropped from the reply, which checks by
  // name would miss.
  EXPECT_EQ(reply.body.size(), 17u);
  auto approvals = db().query_rows(
      "SELECT stage || '|' || decision || '|' || actor_role || '|' || actor_name_snapshot || '|' "
      "|| actor_user_id FROM tech_pack_approvals WHERE version_id = ?1",
      [](const db::Statement& r) { return r.get_text(0); }, v1);
  EXPECT_EQ(approvals, std::vector<std::string>{"PP Approved|approved|Project Manager|pm1|2"});
  // The stored snapshot carries the new status and the approval...
  auto text =
      *db().query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", v1);
  Json doc = json::parse_strict(text);
  EXPECT_EQ(doc["lifecycle_status"], "PP Approved");
  EXPECT_EQ(doc["approvals"].size(), 1u);
  // ... and the revision names that seal, not the one before the change.
  auto last = lab::list_tech_pack_revisions(db(), pack).back();
  EXPECT_EQ(last.event_type, "status_changed");
  EXPECT_EQ(last.version, "PP Approved");
  EXPECT_EQ(last.note, "Status changed from Draft to PP Approved");
  EXPECT_EQ(last.version_id, v1);
  // Hashing the stored text again ties the revision to exactly this snapshot. It holds only if the
  // status and the approval are in place before the seal is taken, and the revision takes its hash
  // from that seal.
  EXPECT_EQ(last.snapshot_hash, sha256_hex(text));
}

TEST_F(PackLifecycle, LockAndUnlock) {
  db().execute("UPDATE tech_packs SET status = 'PP Approved' WHERE id = ?1", pack);
  ASSERT_EQ(post("lock", Json{{"actor_id", kCeo}}).status, 200);
  auto first = lab::load_tech_pack_version(db(), v1)->locked_at;
  ASSERT_TRUE(first);
  // A marker replaces the timestamp because two locks close together could write equal times. If
  // the second lock rewrote locked_at, the marker would be gone.
  db().execute("UPDATE tech_pack_versions SET locked_at = 'first' WHERE id = ?1", v1);
  // Locking a locked pack is accepted and logged once more, but locked_at keeps its first value.
  auto again = post("lock", Json{{"actor_id", kCeo}});
  EXPECT_EQ(again.body["locked"], true);
  EXPECT_EQ(lab::load_tech_pack_version(db(), v1)->locked_at, "first");
  // Unlocking clears the pack's flag and leaves the version's locked_at standing, so locked_at
  // alone does not tell whether a pack is locked.
  auto unlocked = post("unlock", Json{{"actor_id", kPm}});
  EXPECT_EQ(unlocked.body["locked"], false);
  EXPECT_EQ(lab::load_tech_pack_version(db(), v1)->locked_at, "first");
  EXPECT_EQ(events(), (std::vector<std::string>{"locked PP Approved: Pack locked",
                                                "locked PP Approved: Pack locked",
                                                "unlocked PP Approved: Pack unlocked"}));
  // The guard: no actor, an actor who may not approve, nothing changed by either.
  EXPECT_EQ(answer(post("lock", Json::object())),
            "400 field 'actor_id' is required: only the CEO and the Project Manager can approve a "
            "tech pack");
  EXPECT_EQ(answer(post("lock", Json{{"actor_id", kDesigner}})),
            "403 only the CEO and the Project Manager can approve or send a tech pack");
  EXPECT_EQ(answer(post("status", Json{{"status", "Approved for Bulk"}})),
            "400 field 'actor_id' is required: only the CEO and the Project Manager can approve a "
            "tech pack");
  // The pack was already unlocked before the refusals, so a lock that slipped through would show
  // here, and a refusal that logged an event would push the count past 3.
  EXPECT_FALSE(record().locked);
  EXPECT_EQ(events().size(), 3u);
  EXPECT_EQ(answer(ws.call("POST", "/api/v1/tech-packs/77/lock", Json{{"actor_id", kCeo}})),
            "404 tech pack not found: id 77");
}

// Every writer refuses a locked pack, before looking at what it was sent;
// lock, unlock, approval, download and the reads do not.
TEST_F(PackLifecycle, TheLockRefusesEveryWriter) {
  // Locking through SQL skips the lock route, so no event is logged and the list can be expected
  // empty after the refused writes.
  db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", pack);
  const std::string seal = lab::load_tech_pack_version(db(), v1)->snapshot_hash;
  const std::string id = std::to_string(pack);
  // A body may be bad in itself: on an unlocked pack the status "not a title" would get 400.
  // Getting 409 instead shows that the lock is checked first.
  struct Case {
    const char* method;
    std::string path;
    Json body;
  } cases[] = {
      {"POST", "/status", Json{{"status", "not a title"}, {"actor_id", kCeo}}},
      {"POST", "/versions", Json::object()},
      {"PUT", "", Json{{"compliance_mode", "Export"}}},
      {"POST", "/apply-chart", Json{{"chart_id", 404}}},
      {"PUT", "/bom", Json{{"bom", Json::array()}}},
  };
  for (const auto& c : cases) {
    auto reply = ws.call(c.method, "/api/v1/tech-packs/" + id + c.path, c.body);
    EXPECT_EQ(answer(reply), "409 tech pack is locked") << c.method << " " << c.path;
  }
  EXPECT_EQ(lab::load_tech_pack_version(db(), v1)->snapshot_hash, seal);
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/" + id).status, 200);
  // The unlock has to come before the status change, since the status route is one of the writers
  // refused above.
  EXPECT_EQ(post("unlock", Json{{"actor_id", kCeo}}).status, 200);
  EXPECT_EQ(post("status", Json{{"status", "Issued for Proto"}, {"actor_id", kCeo}}).status, 200);
}

TEST_F(PackLifecycle, ApprovingForSampleFreezesAndLocks) {
  // On an unlocked draft, approving takes three steps: the status moves to Issued for Proto, the
  // working version is frozen, and the pack is locked. The freeze opens a new working version, so
  // v1 ends up sealed and v2 current.
  auto reply = post("approve", Json{{"for", "sample"}, {"actor_id", kPm}});
  ASSERT_EQ(reply.status, 200) << testing::error_message(reply);
  const Json& frozen = reply.body["frozen_version"];
  EXPECT_EQ(frozen["id"], v1);
  EXPECT_EQ(frozen["change_summary"], "Approved for sample");
  EXPECT_EQ(frozen["lifecycle_status"], "Issued for Proto");
  EXPECT_FALSE(frozen["locked_at"].is_null());
  EXPECT_FALSE(frozen.contains("is_frozen"));
  EXPECT_EQ(reply.body["tech_pack"]["locked"], true);
  EXPECT_EQ(reply.body["tech_pack"]["status"], "Issued for Proto");
  // The freeze made v2, so its id is read from the reply. It belongs to the approver and also
  // carries locked_at, because the lock follows the freeze and marks the version that is then
  // current.
  int64_t v2 = reply.body["tech_pack"]["current_version_id"];
  EXPECT_EQ(lab::load_tech_pack_version(db(), v2)->created_by_user_id, kPm);
  EXPECT_TRUE(lab::load_tech_pack_version(db(), v2)->locked_at);
  // The sealed document lists the approval given on it.
  Json doc = json::parse_strict(
      *db().query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", v1));
  // Finding the approval in the sealed text shows that its row was written before the freeze took
  // the snapshot.
  ASSERT_EQ(doc["approvals"].size(), 1u);
  EXPECT_EQ(doc["approvals"][0]["stage"], "Issued for Proto");
  EXPECT_EQ(doc["approvals"][0]["actor_name_snapshot"], "pm1");
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "status_changed Issued for Proto: Status changed from Draft to Issued "
                          "for Proto",
                          "frozen v1: Version v1 frozen — Approved for sample",
                          "locked Issued for Proto: Pack locked"}));

  // Again, locked and at the target: unlocked, frozen, locked; the stage keeps its name.
  auto second = post("approve", Json{{"for", "sample"}, {"actor_id", kPm}});
  ASSERT_EQ(second.status, 200);
  EXPECT_EQ(second.body["frozen_version"]["id"], v2);
  // A count of one proves two things: the repeated approval is recorded although the status did
  // not move, and the approval on v1 was not copied to v2, which would make it two.
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_approvals WHERE version_id = ?1 AND "
                             "actor_user_id = 2",
                             v2),
            1);
  auto log = events();
  EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
            (std::vector<std::string>{"unlocked Issued for Proto: Pack unlocked",
                                      "frozen v2: Version v2 frozen — Approved for sample",
                                      "locked Issued for Proto: Pack locked"}));
}

TEST_F(PackLifecycle, ApprovalWordsAndStatusMoves) {
  // The word picks a target, Issued for Proto for sample and Approved for Bulk for bulk, and the
  // status moves only if the target lies ahead, so PP Approved stays put for sample. An absent or
  // non-string word, such as 3, counts as bulk. A string must match exactly, so "Bulk" is refused.
  struct Case {
    const char* stored;
    Json word;  // null: no `for`
    const char* answer;
    const char* status_after;
  } cases[] = {
      {"PP Approved", "bulk", "200 ", "Approved for Bulk"},
      {"PP Approved", "sample", "200 ", "PP Approved"},
      {"Draft", nullptr, "200 ", "Approved for Bulk"},
      {"Draft", 3, "200 ", "Approved for Bulk"},
      {"Draft", "Bulk",
       "400 validation error: approve for must be \"sample\" or \"bulk\", got \"Bulk\"", "Draft"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A successful approval leaves the pack locked and may move its status, so both are reset to
    // give each case its own start.
    db().execute("UPDATE tech_packs SET status = ?1, locked = 0 WHERE id = ?2", c.stored, pack);
    Json body = {{"actor_id", kCeo}};
    if (!c.word.is_null()) body["for"] = c.word;
    EXPECT_EQ(answer(post("approve", body)), c.answer);
    EXPECT_EQ(record().status, c.status_after);
  }
  // A pack with blockers is still approved.
  db().execute("UPDATE tech_packs SET locked = 0, size_set_json = '[]' WHERE id = ?1", pack);
  EXPECT_EQ(post("approve", Json{{"actor_id", kCeo}}).status, 200);
  EXPECT_EQ(answer(post("approve", Json{{"actor_id", kDesigner}})),
            "403 only the CEO and the Project Manager can approve or send a tech pack");
}

TEST_F(PackLifecycle, DownloadFindsOrMakesAFrozenVersionAndKeepsTheLock) {
  // A set issued_at marks a version as frozen; the working version has none and is not counted.
  auto frozen_count = [&] {
    return db().query_int64(
        "SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1 AND issued_at IS NOT "
        "NULL",
        pack);
  };
  // Unlocked: every download freezes a copy and exports that copy, whatever
  // version the request named.
  for (int i = 1; i <= 2; ++i) {
    auto reply = post("download", Json{{"version_id", 999}});
    ASSERT_EQ(reply.status, 201) << answer(reply);
    EXPECT_EQ(frozen_count(), i);
    EXPECT_FALSE(record().locked);
    // After i downloads the list holds i frozen versions and then the working one, so index i - 1
    // is the copy just frozen: 0 after the first download, 1 after the second.
    EXPECT_EQ(reply.body["export"]["version_id"], lab::list_pack_versions(db(), pack)[i - 1].id);
  }
  auto versions = lab::list_pack_versions(db(), pack);
  EXPECT_EQ(versions[0].change_summary, "Download copy");
  EXPECT_EQ(versions[1].change_summary, "Download copy");
  // versions[2] is the working version opened by the second freeze. The requests named no actor,
  // so it has no creator.
  EXPECT_FALSE(versions[2].created_by_user_id);
  // Locked with frozen versions: nothing is frozen.
  db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", pack);
  ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack) + "/download");
  EXPECT_EQ(frozen_count(), 2);
  EXPECT_TRUE(record().locked);

  // Locked without a frozen version: unlocked, frozen, locked again.
  int64_t other = testing::insert_pack(db());
  // This pack has no version yet, so the download has to create the first one before there is
  // anything to freeze.
  db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", other);
  ws.call("POST", "/api/v1/tech-packs/" + std::to_string(other) + "/download", Json::object());
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1 "
                             "AND issued_at IS NOT NULL",
                             other),
            1);
  EXPECT_TRUE(lab::require_tech_pack(db(), other).locked);
  // A download may leave out the actor, but one that is given must exist.
  EXPECT_EQ(answer(post("download", Json{{"actor_id", 99}})), "404 user not found: id 99");
}

// A download whose export is refused leaves no "Download copy" behind: the
// freeze made for it is undone with it.
TEST_F(PackLifecycle, ARefusedExportUndoesTheDownloadsFreeze) {
  auto versions_before = lab::list_pack_versions(db(), pack).size();
  ws.core().workspace_dir.reset();  // the export has nowhere to write
  auto reply = post("download", Json::object());
  EXPECT_GE(reply.status, 400) << answer(reply);
  // A freeze left behind would have opened a new working version and raised the count from 1 to 2.
  // The query below checks that the existing version did not stay marked as frozen either.
  EXPECT_EQ(lab::list_pack_versions(db(), pack).size(), versions_before);
  EXPECT_EQ(db().query_int64("SELECT COUNT(*) FROM tech_pack_versions WHERE tech_pack_id = ?1 "
                             "AND issued_at IS NOT NULL",
                             pack),
            0);
  EXPECT_FALSE(record().locked);
}

}  // namespace
}  // namespace loomaris
