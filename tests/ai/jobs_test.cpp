// The job table and its operations: queueing, reading, cancelling, recording
// outcomes, the claim, and the attempt cap with the start-up requeue.
#include <gtest/gtest.h>

#include <chrono>

#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "support/replies.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

using loomaris::testing::failure_text;
using loomaris::testing::TestWorkspace;

// Drives the job operations straight on the database of a new workspace, one per test, with no
// router between. Jobs enter through enqueue_job, change state through the claim, cancel, retry,
// requeue and status calls, and are then read back through get_job, list_jobs or plain SQL. The
// fixture's helpers go round the operations to put a row in a state of the test's choosing. Calls
// depend on the state the ones before left in the table, so their order within a test matters.
class Jobs : public ::testing::Test {
 protected:
  TestWorkspace ws;
  // Bound to the workspace's own connection, so ws has to be declared first: members are
  // initialised in the order of declaration.
  db::Connection& db = ws.core().db;

  int64_t queue(const Json& payload = Json::object()) {
    return enqueue_job(db, "design", kCoreDesign, payload);
  }
  // Writes the row directly, past the checks of set_job_status. The attempt count is overwritten
  // too, with 0 unless one is given, while a stored result stays.
  void force(int64_t id, std::string_view status, int64_t attempts = 0) {
    db.execute("UPDATE jobs SET status = ?1, attempts = ?2 WHERE id = ?3", status, attempts, id);
  }
  int64_t attempts(int64_t id) {
    return db.query_int64("SELECT attempts FROM jobs WHERE id = ?1", id);
  }
  int64_t count() { return db.query_int64("SELECT count(*) FROM jobs"); }
};

TEST_F(Jobs, EnqueueChecksTheCoreByteForByte) {
  for (std::string_view core : kEngineCores) {
    // The empty kind is accepted here: of the two names, only the core is checked by enqueue_job.
    EXPECT_GT(enqueue_job(db, "", core, Json::object()), 0) << core;
  }
  // Near misses as well as unknown names: lower case, a full stop for the middle dot, a trailing
  // space. Trimming or case folding in the check would let some of them through.
  const char* refused[] = {"LMR\u00b7X1", "LMR\u00b7D2",  "lmr\u00b7d1",
                           "LMR.D1",      "LMR\u00b7D1 ", ""};
  for (const char* core : refused) {
    EXPECT_EQ(failure_text([&] { enqueue_job(db, "design", core, Json::object()); }),
              std::string("400 unknown_core: unknown AI core codename: ") + core +
                  " (expected one of LMR\u00b7D1, LMR\u00b7L1, LMR\u00b7S1, LMR\u00b7V1, "
                  "LMR\u00b7M1, LMR\u00b7B1)");
  }
  // Six accepted cores, six rows: a refused core leaves nothing behind.
  EXPECT_EQ(count(), 6);
}

TEST_F(Jobs, RowsReadBackAsStored) {
  EXPECT_TRUE(list_jobs(db).empty());
  int64_t a = queue();
  int64_t b = enqueue_job(db, "copy", kCoreLanguage, Json::array({1, "two"}));
  // Json() is a JSON null, a payload in its own right and not the same as the empty object that
  // queue() stores.
  int64_t c = enqueue_job(db, "match", kCoreMatch, Json());
  EXPECT_EQ(db.query_opt_text("SELECT payload_json FROM jobs WHERE id = ?1", a), "{}");
  Job job = *get_job(db, a);
  EXPECT_EQ(job.status, "queued");
  EXPECT_FALSE(job.result);
  EXPECT_EQ(get_job(db, b)->payload, Json::array({1, "two"}));
  EXPECT_TRUE(get_job(db, c)->payload.is_null());
  EXPECT_FALSE(get_job(db, 999));
  std::vector<Job> all = list_jobs(db);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, a);
  EXPECT_EQ(all[2].id, c);
  // Stored text that does not parse never fails a read.
  db.execute("UPDATE jobs SET payload_json = '{bad', result_json = 'nope' WHERE id = ?1", a);
  job = *get_job(db, a);
  EXPECT_TRUE(job.payload.is_null());
  EXPECT_FALSE(job.result);
  std::string text = json::to_compact(job_to_json(job));
  // The text is compared in two pieces, because the value of created_at between them changes from
  // run to run. Both pieces also fix the member order. The unreadable payload and result are each
  // written as null.
  EXPECT_EQ(text.substr(0, text.find("\"created_at\"")), "{\"core\":\"LMR\u00b7D1\",");
  EXPECT_NE(
      text.find(",\"id\":" + std::to_string(a) +
                ",\"kind\":\"design\",\"payload\":null,\"result\":null,\"status\":\"queued\","),
      std::string::npos);
}

TEST_F(Jobs, CancelTakesEffectOnlyOnQueuedOrRunningJobs) {
  int64_t queued = queue();
  int64_t running = queue();
  int64_t done = queue();
  force(running, "running");
  force(done, "done");
  // A result of its own for the finished job, so that a cancel writing over it would show below.
  db.execute("UPDATE jobs SET result_json = '{\"status\":\"done\"}' WHERE id = ?1", done);
  for (int64_t id : {queued, running}) {
    Job job = *cancel_job(db, id);
    EXPECT_EQ(job.status, "cancelled");
    EXPECT_EQ((*job.result)["cancelled"], true);
    EXPECT_EQ((*job.result)["error"]["code"], "cancelled");
    EXPECT_FALSE((*job.result)["error"]["message"].get<std::string>().empty());
  }
  // A job past cancelling still comes back, as it stands; only an id without a row gives an empty
  // answer.
  Job unchanged = *cancel_job(db, done);
  EXPECT_EQ(unchanged.status, "done");
  EXPECT_EQ(*unchanged.result, (Json{{"status", "done"}}));
  EXPECT_FALSE(cancel_job(db, 999));
}

TEST_F(Jobs, SetStatusRules) {
  int64_t id = queue();
  force(id, "running");
  db.execute("UPDATE jobs SET result_json = '{\"n\":1}' WHERE id = ?1", id);
  EXPECT_EQ(failure_text([&] { set_job_status(db, id, "running", std::nullopt); }),
            "400 invalid_job_status: invalid job status: running (expected queued, running, done "
            "or failed)");
  EXPECT_EQ(failure_text([&] { set_job_status(db, 999, "failed", std::nullopt); }),
            "404 not_found: job not found: id 999");
  // The same missing id gave 404 above with a valid status. Here it gives 400, so a bad status is
  // reported ahead of a missing row.
  EXPECT_EQ(failure_text([&] { set_job_status(db, 999, "finished", std::nullopt); }),
            "400 invalid_job_status: invalid job status: finished (expected queued, running, done "
            "or failed)");
  // A requeue without a result keeps the stored one.
  set_job_status(db, id, "queued", std::nullopt);
  EXPECT_EQ(*get_job(db, id)->result, (Json{{"n", 1}}));
  // A cancelled job stays as it is, times included, whatever is given.
  cancel_job(db, id);
  // A time far in the past makes a new time stamp visible; without it, an update within the same
  // second could go unnoticed.
  db.execute("UPDATE jobs SET updated_at = '2000-01-01 00:00:00' WHERE id = ?1", id);
  Job before = *get_job(db, id);
  set_job_status(db, id, "done", Json{{"status", "done"}});
  // No error is raised even for an unknown status: that the job is cancelled counts before the
  // status is judged.
  set_job_status(db, id, "nonsense", std::nullopt);
  Job after = *get_job(db, id);
  EXPECT_EQ(after.status, "cancelled");
  EXPECT_EQ(after.result, before.result);
  EXPECT_EQ(after.updated_at, "2000-01-01 00:00:00");
}

TEST_F(Jobs, ClaimTakesTheOldestQueuedJobOnly) {
  EXPECT_FALSE(claim_next_job(db));
  int64_t first = queue();
  int64_t second = queue();
  // Leaves the oldest row in the table but no longer queued, so the claim has to go by status as
  // well as by age.
  cancel_job(db, first);
  int64_t third = queue();
  Job claimed = *claim_next_job(db);
  EXPECT_EQ(claimed.id, second);
  EXPECT_EQ(claimed.status, "running");
  EXPECT_EQ(claim_next_job(db)->id, third);
  EXPECT_FALSE(claim_next_job(db));
  EXPECT_EQ(get_job(db, first)->status, "cancelled");
}

// A run without an outcome counts; the third fails the job with the last
// error, so the job stops blocking the queue.
TEST_F(Jobs, AttemptCapFailsTheJobWithItsLastError) {
  int64_t id = queue();
  Json requeue = {{"status", "requeue"}};
  // With the cap at 3 this runs for n = 1 and 2, each claim and retry putting the job back in the
  // queue. The third claim, after the loop, leads to the failure.
  for (int64_t n = 1; n < kMaxJobAttempts; ++n) {
    ASSERT_EQ(claim_next_job(db)->id, id);
    Json why = job_error("engine", "try " + std::to_string(n));
    EXPECT_EQ(retry_job(db, id, why, requeue), RetryOutcome::Requeued);
    EXPECT_EQ(get_job(db, id)->status, "queued");
    EXPECT_EQ(*get_job(db, id)->result, requeue);
    EXPECT_EQ(attempts(id), n);
  }
  ASSERT_EQ(claim_next_job(db)->id, id);
  EXPECT_EQ(retry_job(db, id, job_error("sidecar_gone", "the AI sidecar exited"), std::nullopt),
            RetryOutcome::Failed);
  Job failed = *get_job(db, id);
  EXPECT_EQ(failed.status, "failed");
  // On failure the result is built from the error and the count; the requeue result stored by the
  // earlier rounds is replaced.
  EXPECT_EQ(*failed.result,
            (Json{{"attempts", 3},
                  {"error", {{"code", "sidecar_gone"}, {"message", "the AI sidecar exited"}}}}));
  EXPECT_FALSE(claim_next_job(db));

  // A job cancelled while it ran is left alone.
  int64_t other = queue();
  claim_next_job(db);
  cancel_job(db, other);
  EXPECT_EQ(retry_job(db, other, job_error("x", "y"), std::nullopt), RetryOutcome::Unchanged);
  EXPECT_EQ(get_job(db, other)->status, "cancelled");
  // Claimed once and still 0: the retry raises the count, not the claim, and a retry that answers
  // Unchanged leaves it alone.
  EXPECT_EQ(attempts(other), 0);
}

TEST_F(Jobs, JobsLeftRunningAreRequeuedCountingTheRun) {
  int64_t fresh = queue();
  int64_t twice = queue();
  int64_t waiting = queue();
  int64_t done = queue();
  force(fresh, "running", 0);
  force(twice, "running", 2);
  force(done, "done", 2);
  // Both running jobs count towards the 2, though only one goes back to the queue: fresh goes from
  // 0 to 1 attempts and is queued, twice goes from 2 to 3 and fails.
  EXPECT_EQ(requeue_interrupted_jobs(db, frame::RowClaimer(ws.core())), 2u);
  EXPECT_EQ(get_job(db, fresh)->status, "queued");
  EXPECT_EQ(attempts(fresh), 1);
  Job failed = *get_job(db, twice);
  EXPECT_EQ(failed.status, "failed");
  EXPECT_EQ((*failed.result)["error"]["code"], "interrupted");
  EXPECT_EQ((*failed.result)["attempts"], 3);
  EXPECT_EQ(get_job(db, waiting)->status, "queued");
  EXPECT_EQ(attempts(waiting), 0);
  EXPECT_EQ(get_job(db, done)->status, "done");
  // No row is running any more, so a repeated call finds nothing and adds no second attempt.
  EXPECT_EQ(requeue_interrupted_jobs(db, frame::RowClaimer(ws.core())), 0u);
}

// Another program writing at the start: with nothing to requeue the look
// answers at once; with a job to requeue it fails busy at once, changing
// nothing, and the next try requeues it.
TEST_F(Jobs, RequeueingNeverWaitsForAnotherProgramsLock) {
  testing::ShellWriteLock lock(ws.dir() / "loomaris.db");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(requeue_interrupted_jobs(db, frame::RowClaimer(ws.core())), 0u);
  // Released before the next lines, which write to the same database themselves.
  lock.release();
  const int64_t left = queue();
  force(left, "running", 0);
  testing::ShellWriteLock again(ws.dir() / "loomaris.db");
  try {
    requeue_interrupted_jobs(db, frame::RowClaimer(ws.core()));
    ADD_FAILURE() << "requeued under another program's lock";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Busy);
  }
  // One limit for both calls made under a lock: waiting out a long busy timeout in either would
  // exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  // Read while the other lock is still held, so it shows the row as the failed call left it.
  EXPECT_EQ(get_job(db, left)->status, "running");
  again.release();
  EXPECT_EQ(requeue_interrupted_jobs(db, frame::RowClaimer(ws.core())), 1u);
  EXPECT_EQ(get_job(db, left)->status, "queued");
}

}  // namespace
}  // namespace loomaris::ai
