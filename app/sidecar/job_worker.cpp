#include "sidecar/job_worker.hpp"

#include <iostream>

#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "frame/row_claims.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "sidecar/cancel_watcher.hpp"
#include "text/number_text.hpp"

namespace loomaris::sidecar {

namespace {

// The engine's error value as a job error: kept when it is {"code", "message"}
// in text, else carried whole in the message.
Json engine_error_of(const Json& value) {
  if (value.is_object()) {
    std::optional<std::string> code = json::get_string(value, "code");
    std::optional<std::string> message = json::get_string(value, "message");
    if (code && message) return ai::job_error(*code, *message);
  }
  return ai::job_error("sidecar_error", json::to_compact(value));
}

std::string job_line(std::string_view what, int64_t job_id, std::string_view detail) {
  std::string line(what);
  line += " for job ";
  line += text::int_to_text(job_id);
  line += ": ";
  line += detail;
  return line;
}

}  // namespace

EngineOutcome read_engine_outcome(int64_t job_id, const std::variant<Json, SidecarFailure>& reply) {
  EngineOutcome out;
  if (const auto* failure = std::get_if<SidecarFailure>(&reply)) {
    out.kind = EngineOutcome::Kind::Retry;
    out.error = ai::job_error("sidecar_call_failed", failure->text);
    out.log_line = job_line("sidecar call failed", job_id, failure->text);
    out.restart_engine = failure->text.find("timed out") != std::string::npos;
    return out;
  }
  const Json& answer = std::get<Json>(reply);
  if (answer.is_object() && answer.contains("error")) {
    out.kind = EngineOutcome::Kind::Retry;
    out.error = engine_error_of(answer["error"]);
    out.log_line = job_line("sidecar protocol error", job_id, json::to_compact(answer["error"]));
    return out;
  }
  Json result = answer.is_object() && answer.contains("result") ? answer["result"] : Json();
  std::optional<std::string> status =
      result.is_object() ? json::get_string(result, "status") : std::nullopt;
  if (status == "requeue") {
    out.kind = EngineOutcome::Kind::Retry;
    auto error = result.find("error");
    out.error = error != result.end()
                    ? engine_error_of(*error)
                    : ai::job_error("requeue", "the AI engine asked for this job to be run again");
  } else {
    out.kind = status == "done" ? EngineOutcome::Kind::Done : EngineOutcome::Kind::Failed;
  }
  out.result = std::move(result);
  return out;
}

namespace {

// Under the core lock: the outcome, unless the job was cancelled meanwhile
// (then its output file goes, and the engine's answer is dropped).
CycleOutcome record_outcome(CoreState& core, const ai::Job& job, const EngineOutcome& outcome,
                            bool stopping) {
  std::optional<ai::Job> now = ai::get_job(core.db, job.id);
  if (now && now->status == ai::kJobCancelled) {
    if (core.workspace_dir) ai::remove_output_file(job.payload, *core.workspace_dir);
    return CycleOutcome::Cancelled;
  }
  try {
    switch (outcome.kind) {
      case EngineOutcome::Kind::Done:
        ai::set_job_status(core.db, job.id, ai::kJobDone, outcome.result);
        return CycleOutcome::Done;
      case EngineOutcome::Kind::Failed:
        ai::set_job_status(core.db, job.id, ai::kJobFailed, outcome.result);
        return CycleOutcome::Failed;
      case EngineOutcome::Kind::Retry:
        break;
    }
    // The program is closing and took the engine down under the job: that run
    // was no fault of the job's and does not count.
    if (stopping) {
      ai::set_job_status(core.db, job.id, ai::kJobQueued, outcome.result);
      return CycleOutcome::Requeued;
    }
    switch (ai::retry_job(core.db, job.id, outcome.error, outcome.result)) {
      case ai::RetryOutcome::Requeued:
        return CycleOutcome::Requeued;
      case ai::RetryOutcome::Failed:
        return CycleOutcome::GaveUp;
      case ai::RetryOutcome::Unchanged:
        break;
    }
  } catch (const CoreError&) {
    // A job gone or a database failure: the cycle ends without an outcome.
  }
  return CycleOutcome::NotRecorded;
}

}  // namespace

CycleOutcome run_worker_cycle(SharedCore& core, const std::shared_ptr<SidecarState>& sidecar,
                              const WorkerOptions& options) {
  if (!sidecar->running) return CycleOutcome::NoEngine;
  ai::ClaimedJob claimed;
  try {
    // The claim names this program, so that another program's start leaves
    // the job running here alone; the job's picture is written only into
    // this workspace's generations folder.
    claimed = core.with_lock([](CoreState& c) {
      return ai::claim_next_runnable_job(c.db, frame::RowClaimer(c).name(), c.workspace_dir);
    });
  } catch (const CoreError&) {
    return CycleOutcome::NothingQueued;  // the claim failed; the row is as it was or running
  }
  if (claimed.kind == ai::ClaimedJob::Kind::Nothing) return CycleOutcome::NothingQueued;
  if (claimed.kind == ai::ClaimedJob::Kind::Refused) {
    // The reason names the stored path: quoted, so that no text of a row can
    // begin a line of its own on the error stream.
    std::string why;
    json::append_string_literal(why, claimed.why);
    std::cerr << job_line("output path refused", claimed.job.id, why) << '\n';
    if (options.routes.bridge_poll) options.routes.bridge_poll(core);
    return CycleOutcome::Refused;
  }
  const ai::Job& job = claimed.job;

  Json params = {
      {"core", job.core}, {"job_id", job.id}, {"kind", job.kind}, {"payload", job.payload}};
  std::variant<Json, SidecarFailure> reply;
  {
    CancelWatcher watcher(std::make_shared<JobCancelWatch>(
        core, sidecar, job.id, options.timings.watch_interval, options.routes.bridge_cancel_sync));
    reply = sidecar_call(*sidecar, "job.execute", params, options.timings.execute_timeout);
  }

  EngineOutcome outcome = read_engine_outcome(job.id, reply);
  const bool stopping = sidecar->shutting_down.load();
  CycleOutcome recorded = CycleOutcome::NotRecorded;
  try {
    // The cancelled check and the outcome in one write transaction: another
    // program may cancel the job in between.
    recorded = core.with_write_transaction(
        [&](CoreState& c) { return record_outcome(c, job, outcome, stopping); });
  } catch (const CoreError&) {
  }
  // A cancelled job's engine was killed on purpose: nothing to report.
  if (recorded != CycleOutcome::Cancelled) {
    if (outcome.log_line) std::cerr << *outcome.log_line << '\n';
    if (outcome.restart_engine) sidecar->restart_requested = true;
  }
  // The web bridge reports finished work at once.
  bool finished = recorded == CycleOutcome::Done || recorded == CycleOutcome::Failed ||
                  recorded == CycleOutcome::Cancelled;
  if (finished && options.routes.bridge_poll) options.routes.bridge_poll(core);
  return recorded;
}

void run_job_worker(SharedCore core, std::shared_ptr<SidecarState> sidecar, WorkerOptions options,
                    std::shared_ptr<StopSignal> stop) {
  // Another program writing at the start holds the requeue off: it is tried
  // again before each cycle until it has run once.
  bool requeued = false;
  auto requeue = [&] {
    try {
      core.with_lock(
          [](CoreState& c) { return ai::requeue_interrupted_jobs(c.db, frame::RowClaimer(c)); });
      requeued = true;
    } catch (const CoreError& e) {
      // Any other database failure: the jobs stay as they are, the queue runs on.
      if (e.kind() != CoreErrorKind::Busy) requeued = true;
    }
  };
  try {
    requeue();
    while (!stop->wait_for(options.timings.claim_interval)) {
      if (!requeued) requeue();
      (void)run_worker_cycle(core, sidecar, options);
    }
  } catch (...) {
    return;  // the core lock is poisoned: nothing can be trusted any more
  }
}

}  // namespace loomaris::sidecar
