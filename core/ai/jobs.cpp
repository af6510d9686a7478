/*
 * Moves jobs through their states with SQL updates whose WHERE clause tests the status again, so a
 * change another program makes between the read and the write is kept, not overwritten. JobTable
 * describes the columns once, for the full-row reads and for the JSON output. claim_next_job takes
 * a queued row to running; set_job_status, retry_job or cancel_job takes it on from there, and
 * requeue_interrupted_jobs runs retry_job on the rows whose claimer is gone.
 */
#include "ai/jobs.hpp"

#include <algorithm>

#include "base/core_error.hpp"
#include "db/record_table.hpp"
#include "db/without_waiting.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"

namespace loomaris::ai {

namespace {

// A text that does not parse comes back as null instead of raising an error, so one damaged row
// does not make list_jobs fail for all the others.
Json payload_from_column(const db::Statement& row, int column) {
  return json::parse_text(row.get_text(column));
}

std::optional<Json> result_from_column(const db::Statement& row, int column) {
  std::optional<std::string> text = row.get_opt_text(column);
  if (!text) return std::nullopt;
  Json parsed = json::parse_text(*text);
  // "null" parses to null as well as a broken text does; only the stored
  // text "null" is a result of null.
  if (!parsed.is_null() || *text == "null") return parsed;
  return std::nullopt;
}

// The jobs table: the two JSON columns are shown parsed, under their short names.
struct JobTable {
  using Record = Job;
  static constexpr std::string_view table = "jobs";
  // The table's `claimed_by` and `attempts` columns are left out, so they reach neither a Job nor
  // its JSON; the functions that need them name them in their own SQL.
  static constexpr auto fields = std::tuple{
      db::field("id", &Job::id),
      db::field("kind", &Job::kind),
      db::field("core", &Job::core),
      db::field("payload_json", &Job::payload)
          .read_column_by(payload_from_column)
          .as_key("payload"),
      db::field("status", &Job::status),
      db::field("result_json", &Job::result).read_column_by(result_from_column).as_key("result"),
      db::field("created_at", &Job::created_at),
      db::field("updated_at", &Job::updated_at),
  };
};

const std::string kSelectJob = db::select_from<JobTable>() + " WHERE id = ?1";
const std::string kSelectAllJobs = db::select_from<JobTable>() + " ORDER BY id";

constexpr const char* kCancelMessage = "You stopped this job yourself, so no image was delivered.";

// Equality of string views compares length and bytes, so a plain dot in place of U+00B7 or a
// lower-case letter is no match.
bool is_engine_core(std::string_view core) {
  return std::find(kEngineCores.begin(), kEngineCores.end(), core) != kEngineCores.end();
}

// None is bound as SQL NULL, which COALESCE(?2, result_json) in the updates reads as "keep the
// stored result". A JSON null that is present becomes the text "null" and does replace it.
std::optional<std::string> compact_or_null(const std::optional<Json>& value) {
  if (!value) return std::nullopt;
  return json::to_compact(*value);
}

}  // namespace

int64_t enqueue_job(db::Connection& db, std::string_view kind, std::string_view core,
                    const Json& payload) {
  // Checked before the insert, so a refused core leaves no row behind.
  if (!is_engine_core(core)) throw CoreError::unknown_core(std::string(core));
  db.execute("INSERT INTO jobs (kind, core, payload_json) VALUES (?1, ?2, ?3)", kind, core,
             json::to_compact(payload));
  // The id belongs to this connection's latest insert, so it must be read before anything else is
  // inserted on it.
  return db.last_insert_rowid();
}

std::optional<Job> get_job(db::Connection& db, int64_t id) {
  return db.query_row(kSelectJob, db::read_row<JobTable>, id);
}

std::vector<Job> list_jobs(db::Connection& db) {
  return db.query_rows(kSelectAllJobs, db::read_row<JobTable>);
}

std::optional<Job> cancel_job(db::Connection& db, int64_t id) {
  std::optional<Job> job = get_job(db, id);
  if (!job) return std::nullopt;
  if (job->status == kJobQueued || job->status == kJobRunning) {
    Json result = {{"cancelled", true}, {"error", job_error("cancelled", kCancelMessage)}};
    // The status is tested again in the WHERE clause: a job that finished after the read above
    // keeps its outcome.
    db.execute(
        "UPDATE jobs SET status = 'cancelled', result_json = ?1, updated_at = datetime('now') "
        "WHERE id = ?2 AND status IN ('queued', 'running')",
        json::to_compact(result), id);
  }
  // Read again because the update may have matched nothing; the caller gets what is stored,
  // cancelled or not.
  return get_job(db, id);
}

void set_job_status(db::Connection& db, int64_t id, std::string_view status,
                    const std::optional<Json>& result) {
  std::optional<Job> before;
  try {
    before = get_job(db, id);
  } catch (const CoreError&) {
    // A failed first read counts as no job: the status word is checked next.
  }
  // Comes before the check of the status word, so for a cancelled job even an unknown word is
  // passed over without an error.
  if (before && before->status == kJobCancelled) return;
  if (status != kJobDone && status != kJobQueued && status != kJobFailed) {
    throw CoreError::invalid_job_status(std::string(status));
  }
  // This read is not caught, so a database failure swallowed above surfaces here if it persists. A
  // missing job is reported only once the status word has been accepted.
  if (!get_job(db, id)) throw CoreError::not_found("job", id);
  // Conditional as well: a cancel another program made after the check stands.
  db.execute(
      "UPDATE jobs SET status = ?1, result_json = COALESCE(?2, result_json), "
      "updated_at = datetime('now') WHERE id = ?3 AND status <> 'cancelled'",
      status, compact_or_null(result), id);
}

void write_job(json::StreamWriter& out, const Job& job) {
  db::write_json<JobTable>(out, job);
}

Json job_to_json(const Job& job) {
  return db::to_json<JobTable>(job);
}

std::optional<Job> claim_next_job(db::Connection& db, std::string_view claimed_by) {
  std::optional<int64_t> id =
      db.query_row("SELECT id FROM jobs WHERE status = 'queued' ORDER BY id LIMIT 1",
                   [](const db::Statement& st) { return st.get_int64(0); });
  if (!id) return std::nullopt;
  // This update decides who gets the job. If two programs both read id 7, the first sets it
  // running and the second changes no row; the second then answers none and does not try the next
  // id.
  int64_t changed = db.execute(
      "UPDATE jobs SET status = 'running', claimed_by = ?2, updated_at = datetime('now') "
      "WHERE id = ?1 AND status = 'queued'",
      *id, claimed_by);
  if (changed == 0) return std::nullopt;
  return get_job(db, *id);
}

Json job_error(std::string_view code, std::string_view message) {
  return Json{{"code", code}, {"message", message}};
}

RetryOutcome retry_job(db::Connection& db, int64_t id, const Json& error,
                       const std::optional<Json>& result) {
  auto row = db.query_row(
      "SELECT status, attempts FROM jobs WHERE id = ?1",
      [](const db::Statement& st) { return std::make_pair(st.get_text(0), st.get_int64(1)); }, id);
  if (!row || row->first != kJobRunning) return RetryOutcome::Unchanged;
  // Clamped: a stored count out of range (an edited database) cannot overflow.
  int64_t attempts = std::clamp<int64_t>(row->second, 0, kMaxJobAttempts - 1) + 1;
  // Each write is conditional on the running status read above, so that a
  // cancel another program made in between stands.
  if (attempts < kMaxJobAttempts) {
    // With a limit of 3, a stored count of 0 is written as 1 and a 1 as 2, both requeued; a 2
    // comes to 3 and fails below. A stored 50 is clamped to 2 and fails as well, a stored -4
    // counts as 0.
    const int64_t changed = db.execute(
        "UPDATE jobs SET status = 'queued', attempts = ?1, "
        "result_json = COALESCE(?2, result_json), updated_at = datetime('now') WHERE id = ?3 AND "
        "status = 'running'",
        attempts, compact_or_null(result), id);
    return changed == 1 ? RetryOutcome::Requeued : RetryOutcome::Unchanged;
  }
  // The failure replaces the stored result entirely; the `result` argument matters only to the
  // requeue above.
  Json failed = {{"attempts", attempts}, {"error", error}};
  const int64_t changed = db.execute(
      "UPDATE jobs SET status = 'failed', attempts = ?1, result_json = ?2, "
      "updated_at = datetime('now') WHERE id = ?3 AND status = 'running'",
      attempts, json::to_compact(failed), id);
  return changed == 1 ? RetryOutcome::Failed : RetryOutcome::Unchanged;
}

size_t requeue_interrupted_jobs(db::Connection& db, const frame::RowClaimer& me) {
  Json error = job_error("interrupted", "the program stopped while this job was running");
  // The running jobs and their claimers are read inside the transaction that
  // requeues them: a claim another program takes meanwhile is not undone.
  return db::without_waiting(db, [&] {
    // All rows are collected before the first is changed, so the updates do not run under an open
    // read of the same table.
    auto running =
        db.query_rows("SELECT id, claimed_by FROM jobs WHERE status = 'running' ORDER BY id",
                      [](const db::Statement& st) {
                        return std::make_pair(st.get_int64(0), st.get_opt_text(1));
                      });
    size_t requeued = 0;
    for (const auto& [id, claimed_by] : running) {
      if (me.held_by_another(claimed_by)) continue;
      // No result is passed, so a requeued job keeps its stored one. A job on its third attempt is
      // failed here with the "interrupted" error, and is still counted.
      retry_job(db, id, error, std::nullopt);
      ++requeued;
    }
    return requeued;
  });
}

}  // namespace loomaris::ai
