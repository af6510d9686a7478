// Generation jobs: every AI request of the system is one row of `jobs`. A
// requester queues a row and returns; the job worker claims the oldest queued
// row, runs it on the engine and records the outcome; the requester reads the
// row back until it is finished. Rows are never deleted.
//
// Statuses: queued -> running (claim) -> done | failed | queued again (a
// retry); queued or running -> cancelled, which is final. A run that ends
// without an outcome (engine error, "requeue", time-out, the program stopped)
// counts in `attempts`; the third such run fails the job with its last error,
// so one job the engine cannot finish never blocks the queue behind it.
//
// Every operation takes the core's connection; the caller holds the core lock.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/row_claims.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::ai {

// The six engine cores, seven bytes each ("LMR", U+00B7, a capital, "1").
inline constexpr std::string_view kCoreDesign = "LMR\u00b7D1";    // Varodi Vezi
inline constexpr std::string_view kCoreLanguage = "LMR\u00b7L1";  // Vodururu Zaze
inline constexpr std::string_view kCoreMatch = "LMR\u00b7M1";     // Match Core
inline constexpr std::array<std::string_view, 6> kEngineCores = {
    kCoreDesign, kCoreLanguage, "LMR\u00b7S1", "LMR\u00b7V1", kCoreMatch, "LMR\u00b7B1"};

inline constexpr std::string_view kJobQueued = "queued";
inline constexpr std::string_view kJobRunning = "running";
inline constexpr std::string_view kJobDone = "done";
inline constexpr std::string_view kJobFailed = "failed";
inline constexpr std::string_view kJobCancelled = "cancelled";

// Runs without an outcome after which a job fails instead of going back to the queue.
inline constexpr int64_t kMaxJobAttempts = 3;

struct Job {
  int64_t id = 0;
  std::string kind;
  std::string core;
  Json payload;  // null when the stored text does not parse
  std::string status;
  std::optional<Json> result;  // none when NULL or not parseable
  std::string created_at;
  std::string updated_at;
};

// Checks the core byte for byte (UnknownCore otherwise), stores the payload as
// compact text and returns the new id; status, result and times are the
// column defaults.
int64_t enqueue_job(db::Connection& db, std::string_view kind, std::string_view core,
                    const Json& payload);
std::optional<Job> get_job(db::Connection& db, int64_t id);
// Every job, ascending id.
std::vector<Job> list_jobs(db::Connection& db);
// A queued or running job becomes cancelled with the cancellation result;
// any other job is returned unchanged. None when there is no such job.
std::optional<Job> cancel_job(db::Connection& db, int64_t id);
// Records "done", "failed" or "queued" with an optional result (none keeps the
// stored one). A cancelled job is left alone, whatever is given. Fails with
// InvalidJobStatus for any other status word, NotFound when there is no job.
void set_job_status(db::Connection& db, int64_t id, std::string_view status,
                    const std::optional<Json>& result);
// {core, created_at, id, kind, payload, result (null when absent), status, updated_at}
// The job's JSON object; write_job streams the same bytes.
void write_job(json::StreamWriter& out, const Job& job);
Json job_to_json(const Job& job);

// The oldest queued job, claimed: set running for the program named
// `claimed_by` (frame::RowClaimer::name), read back. None when nothing is
// queued (or the row changed under the claim).
std::optional<Job> claim_next_job(db::Connection& db, std::string_view claimed_by = {});

// An error as a job's result carries it: {"code", "message"}.
Json job_error(std::string_view code, std::string_view message);

enum class RetryOutcome { Requeued, Failed, Unchanged };

// A run of a running job ended without an outcome, for the reason `error`
// ({"code", "message"}): one attempt more; back to the queue with `result`
// (none keeps the stored one), or once it has had kMaxJobAttempts, failed with
// {"attempts": n, "error": error}. A job that is no longer running (a cancel
// meanwhile) is left alone.
RetryOutcome retry_job(db::Connection& db, int64_t id, const Json& error,
                       const std::optional<Json>& result);

// At start-up, in one transaction: every running job whose claimer no longer
// runs (an earlier run of this program, another program that ended) goes
// back to the queue, the interrupted run counted as an attempt. A job
// another running program holds is left to it. Returns how many were found.
// It reads first and never waits for another program's write lock: when it
// finds jobs to requeue while that lock is held it throws CoreError::busy,
// having changed nothing, and the caller tries again later.
size_t requeue_interrupted_jobs(db::Connection& db, const frame::RowClaimer& me);

}  // namespace loomaris::ai
