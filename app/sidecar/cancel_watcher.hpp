// The cancel watcher: runs beside every job the worker has sent to the engine.
// It looks at the job at every interval until the engine call has returned;
// when it finds the job cancelled it asks the supervisor to kill the engine,
// which ends the engine's work on that job at once (the supervisor starts a
// new one). It holds the core lock only for its look at the job.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "frame/core_state.hpp"
#include "sidecar/core_requests.hpp"
#include "sidecar/sidecar_state.hpp"
#include "sidecar/stop_signal.hpp"

namespace loomaris::sidecar {

// What one watcher is given, shared with the worker that raises `finished`.
struct JobCancelWatch {
  JobCancelWatch(SharedCore core, std::shared_ptr<SidecarState> sidecar, int64_t job_id,
                 std::chrono::milliseconds interval, std::function<void(SharedCore&)> cancel_sync)
      : core(std::move(core)),
        sidecar(std::move(sidecar)),
        job_id(job_id),
        interval(interval),
        cancel_sync(std::move(cancel_sync)) {}

  StopSignal finished;
  SharedCore core;
  std::shared_ptr<SidecarState> sidecar;
  int64_t job_id;
  std::chrono::milliseconds interval;
  // Every third look, before it: the web bridge's cancel sync, when it exists.
  std::function<void(SharedCore&)> cancel_sync;
};

// The watcher thread's body: ends when `finished` is raised, when it has found
// the job cancelled (and raised `restart_requested`), or when the core lock is
// poisoned. A job that is gone counts as not cancelled.
void watch_job_cancel(std::shared_ptr<JobCancelWatch> watch);

// One watcher thread for the span of one engine call; the destructor ends it
// and waits for it (at once: the watcher sleeps on `finished`).
class CancelWatcher {
 public:
  explicit CancelWatcher(std::shared_ptr<JobCancelWatch> watch);
  ~CancelWatcher();
  CancelWatcher(const CancelWatcher&) = delete;
  CancelWatcher& operator=(const CancelWatcher&) = delete;
  // Whether a watcher thread runs; without one a cancel shows only when the
  // engine has answered.
  bool started() const { return thread_.joinable(); }

 private:
  std::shared_ptr<JobCancelWatch> watch_;
  std::thread thread_;
};

}  // namespace loomaris::sidecar
