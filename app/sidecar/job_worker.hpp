// The job worker: one thread that runs the queue of generation jobs on the AI
// engine, one job at a time, oldest first. While an engine process is up it
// claims the oldest queued job at every interval, sends it as `job.execute`
// with a cancel watcher beside it, and records the outcome: done, failed, or
// back in the queue (until the attempt cap fails it). The core lock is held to
// claim and to record, never across the engine call.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "sidecar/core_requests.hpp"
#include "sidecar/engine_protocol.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/stop_signal.hpp"

namespace loomaris::sidecar {

// Waits of the worker and its watcher; tests shorten them.
struct WorkerTimings {
  std::chrono::milliseconds claim_interval{2'000};
  std::chrono::milliseconds watch_interval{2'000};
  std::chrono::milliseconds execute_timeout{1'800'000};
};

struct WorkerOptions {
  WorkerTimings timings;
  LaterRoutes routes = later_routes();
};

// What the engine's answer to `job.execute` means for the job.
struct EngineOutcome {
  enum class Kind { Done, Failed, Retry };
  Kind kind = Kind::Failed;
  // Done and Failed: the reply's `result` (null when it has none). Retry: the
  // engine's "requeue" result, or none (the stored result stays).
  std::optional<Json> result;
  // Retry: why, {"code", "message"}, kept as the job's error if the attempt cap ends it.
  Json error;
  // The line for the error stream, without its line feed.
  std::optional<std::string> log_line;
  // The call timed out: the engine is killed and started again.
  bool restart_engine = false;
};

// A failed call, an `error` reply (the stand-in reply of an engine that went
// away included) and a "requeue" result retry; `result.status` "done" is done;
// anything else failed.
EngineOutcome read_engine_outcome(int64_t job_id, const std::variant<Json, SidecarFailure>& reply);

enum class CycleOutcome {
  NoEngine,  // no engine process runs: nothing claimed
  NothingQueued,
  Done,
  Failed,
  Requeued,
  GaveUp,       // failed at the attempt cap
  Cancelled,    // cancelled while it ran: the outcome discarded, the output file removed
  NotRecorded,  // the outcome could not be written (a database failure)
  Refused,      // its picture would be written outside this workspace: failed, never run
};

// One cycle, without the wait before it. The claimed job's output path is
// checked against this workspace first (ai::claim_next_runnable_job): a path
// of an older folder of it is sent as the file here, anything else fails the
// job and the engine is never asked.
CycleOutcome run_worker_cycle(SharedCore& core, const std::shared_ptr<SidecarState>& sidecar,
                              const WorkerOptions& options);

// The thread body: first puts back in the queue every job an earlier run of the
// program left running (a job another running program holds stays with it), then a cycle after
// every `claim_interval` until `stop` is raised or the core lock is poisoned.
void run_job_worker(SharedCore core, std::shared_ptr<SidecarState> sidecar, WorkerOptions options,
                    std::shared_ptr<StopSignal> stop);

}  // namespace loomaris::sidecar
