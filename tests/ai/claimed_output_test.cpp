// The worker's claim checks where a job's picture is to be written, against
// the workspace it runs in: a path of an older folder of this workspace is
// sent as the file here (and stored so), anything else fails the job with a
// sentence naming why, and the row is never handed out to run.
#include <gtest/gtest.h>

#include <fstream>

#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using namespace std::string_view_literals;

// Tail shared by the path refusals. It opens with its own comma, so a sentence joins it straight
// onto the path or the reason, with no space or full stop before it.
constexpr const char* kNotRun = ", so the AI engine was not asked to run it";

// Each test gets a fresh workspace with its own job table, so a claim can only meet rows the test
// itself has put in.
class ClaimedOutput : public ::testing::Test {
 protected:
  // Declared first because members are initialised in order and the two below read from it.
  TestWorkspace ws;
  db::Connection& db = ws.core().db;
  // Absolute and normalised, since the tests compare paths as text: a "." or ".." left in here
  // would make an equal path look different.
  fs::path generations = fs::absolute(ws.dir() / "generations").lexically_normal();

  // A queued row holding `payload_text` as it is (a crafted or restored row).
  int64_t row(const std::string& payload_text) {
    // The text is bound unparsed, which lets a test queue malformed JSON. Columns not named here
    // keep the table's defaults.
    db.execute("INSERT INTO jobs (kind, core, payload_json) VALUES ('design', ?1, ?2)", kCoreDesign,
               payload_text);
    return db.last_insert_rowid();
  }
  int64_t row(const Json& payload) { return row(json::to_compact(payload)); }
  ClaimedJob claim() { return claim_next_runnable_job(db, "me", ws.dir()); }
  // A column name cannot be a bound parameter, so it is joined into the SQL; pass only literals.
  // The cast lets numbers and text be compared alike, and a null column comes back as the word
  // NULL.
  std::string stored(int64_t id, const char* column) {
    return db
        .query_opt_text(std::string("SELECT CAST(") + column + " AS TEXT) FROM jobs WHERE id = ?1",
                        id)
        .value_or("NULL");
  }
};

TEST_F(ClaimedOutput, APathOfAnOlderFolderIsSentAndStoredAsTheFileHere) {
  // The part before the last generations folder may differ; the file name is what carries over. In
  // the second case x/.. cancels out, leaving /home/nadia/old/generations/job-2.png, which is then
  // sent as job-2.png in this workspace.
  const struct {
    const char* name;
    std::string given;
    fs::path sent;
  } cases[] = {
      {"a restore elsewhere", "/media/usb/loomaris-2026/generations/job-1.png",
       generations / "job-1.png"},
      {"a move, through a name that climbs", "/home/nadia/old/x/../generations/job-2.png",
       generations / "job-2.png"},
      {"this folder's own, in its plain form", (generations / "." / "job-3.png").string(),
       generations / "job-3.png"},
  };
  // A claimed row turns to running and is not handed out again, so each round's claim must return
  // the row just added.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int64_t id = row(Json{{"output_path", c.given}, {"prompt", "tee"}});
    ClaimedJob claimed = claim();
    ASSERT_EQ(claimed.kind, ClaimedJob::Kind::Run);
    EXPECT_EQ(claimed.job.id, id);
    EXPECT_EQ(claimed.job.status, kJobRunning);
    // Comparing the whole payload also shows that the prompt survives the rewriting of the path.
    EXPECT_EQ(claimed.job.payload, (Json{{"output_path", c.sent.string()}, {"prompt", "tee"}}));
    EXPECT_EQ(stored(id, "payload_json"), json::to_compact(claimed.job.payload));
    EXPECT_EQ(stored(id, "claimed_by"), "me");
  }
  // Nothing in this test creates the folder, so it has to come from the claims.
  EXPECT_TRUE(fs::is_directory(generations));  // made for the engine
}

TEST_F(ClaimedOutput, APayloadWithoutAPictureRunsAsStored) {
  // An object without the key, an array, broken JSON and a JSON null: none names a picture, so the
  // path check has nothing to refuse.
  const std::string texts[] = {R"({"prompt":"copy"})", "[1,2]", "{broken", "null"};
  for (const std::string& text : texts) {
    const int64_t id = row(text);
    ClaimedJob claimed = claim();
    ASSERT_EQ(claimed.kind, ClaimedJob::Kind::Run) << text;
    // Compared as raw text, so even a rewrite that only changed the formatting would show up.
    EXPECT_EQ(stored(id, "payload_json"), text);
  }
  // All four rows are running by now, which leaves the queue empty.
  EXPECT_EQ(claim().kind, ClaimedJob::Kind::Nothing);
}

TEST_F(ClaimedOutput, AnyOtherPathFailsTheJobWithItsReason) {
  TempDir elsewhere;
  fs::create_directories(generations);
  // The link sits directly in the folder under an ordinary name, so its path alone would pass. Its
  // target does not exist, so a check that follows the link would find no file there.
  fs::create_symlink(elsewhere.path() / "victim.png", generations / "link.png");
  const std::string in_ws = ws.dir().string();
  const std::string outside = " outside this workspace's generations folder";
  // The second path normalises to loomaris.db beside the folder, the third lies one level too
  // deep, and the fourth is relative. The fifth needs the sv literal to keep its zero byte: a
  // plain literal would end at a.png and be accepted.
  const struct {
    Json path;
    std::string why;
  } cases[] = {
      {(elsewhere.path() / "victim.png").string(), "this job would write its picture to " +
                                                       (elsewhere.path() / "victim.png").string() +
                                                       "," + outside + kNotRun},
      {in_ws + "/generations/../loomaris.db", "this job would write its picture to " + in_ws +
                                                  "/generations/../loomaris.db," + outside +
                                                  kNotRun},
      {in_ws + "/generations/sub/x.png", "this job would write its picture to " + in_ws +
                                             "/generations/sub/x.png," + outside + kNotRun},
      {"generations/x.png",
       "this job would write its picture to generations/x.png," + outside + kNotRun},
      {in_ws + std::string("/generations/a.png\0/../../loomaris.db"sv),
       "this job would write its picture to " + in_ws +
           std::string("/generations/a.png\0/../../loomaris.db"sv) + "," + outside + kNotRun},
      {(generations / "link.png").string(), "this job's picture file " +
                                                (generations / "link.png").string() +
                                                " is a link to another place" + kNotRun},
      {42, std::string("this job's output_path is not a file name") + kNotRun},
      {nullptr, std::string("this job's output_path is not a file name") + kNotRun},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.dump());
    const int64_t id = row(Json{{"output_path", c.path}});
    // Read before the claim, to show afterwards that a refusal leaves the payload as it was
    // queued.
    const std::string payload = stored(id, "payload_json");
    ClaimedJob claimed = claim();
    ASSERT_EQ(claimed.kind, ClaimedJob::Kind::Refused);
    EXPECT_EQ(claimed.why, c.why);
    EXPECT_EQ(claimed.job.id, id);
    EXPECT_EQ(claimed.job.status, kJobFailed);
    // The stored error carries the same sentence as the claim's own reason, under a fixed code.
    EXPECT_EQ(claimed.job.result,
              (Json{{"error", {{"code", "output_path_refused"}, {"message", c.why}}}}));
    EXPECT_EQ(stored(id, "payload_json"), payload);
    // A refused job uses up no attempt and gets no owner, since it never started.
    EXPECT_EQ(stored(id, "attempts"), "0");
    EXPECT_EQ(stored(id, "claimed_by"), "NULL");
  }
}

TEST_F(ClaimedOutput, TheFolderItselfIsCheckedAndAWorkspaceIsNeeded) {
  TempDir elsewhere;
  // The link leads to a real directory, so a test that merely asks whether the folder is a
  // directory would let it through.
  fs::create_directory_symlink(elsewhere.path(), ws.dir() / "generations");
  // An older folder's path like this is accepted in the first test, so the refusal here can only
  // come from the folder.
  int64_t id = row(Json{{"output_path", "/media/usb/old/generations/job-1.png"}});
  ClaimedJob claimed = claim();
  ASSERT_EQ(claimed.kind, ClaimedJob::Kind::Refused);
  EXPECT_EQ(claimed.why,
            "the generations folder cannot be written into: it is a link to another place, not a "
            "folder of the workspace — replace the link with a folder");
  EXPECT_EQ(get_job(db, id)->status, kJobFailed);

  // The link is still in place, yet the expected sentence is about the unknown workspace: that is
  // settled before the folder is looked at.
  row(Json{{"output_path", (generations / "job-2.png").string()}});
  claimed = claim_next_runnable_job(db, "me", std::nullopt);
  ASSERT_EQ(claimed.kind, ClaimedJob::Kind::Refused);
  EXPECT_EQ(claimed.why,
            "the workspace folder is not known, so the AI engine was not asked to write this "
            "job's picture");
  // Neither claim may have written anything through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace loomaris::ai
