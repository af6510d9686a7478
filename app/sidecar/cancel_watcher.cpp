#include "sidecar/cancel_watcher.hpp"

#include <system_error>

#include "ai/jobs.hpp"

namespace loomaris::sidecar {

void watch_job_cancel(std::shared_ptr<JobCancelWatch> watch) {
  uint32_t looks = 0;
  try {
    while (!watch->finished.raised()) {
      if (watch->finished.wait_for(watch->interval)) return;
      ++looks;
      if (looks % 3 == 0 && watch->cancel_sync) watch->cancel_sync(watch->core);
      bool cancelled = watch->core.with_lock([&](CoreState& core) {
        std::optional<ai::Job> job = ai::get_job(core.db, watch->job_id);
        return job && job->status == ai::kJobCancelled;
      });
      if (cancelled) {
        watch->sidecar->restart_requested = true;
        return;
      }
    }
  } catch (...) {
    // A poisoned lock, or the database failing: the engine's own answer
    // still ends the job, and the worker reads the status then.
  }
}

CancelWatcher::CancelWatcher(std::shared_ptr<JobCancelWatch> watch) : watch_(std::move(watch)) {
  try {
    thread_ = std::thread(watch_job_cancel, watch_);
  } catch (const std::system_error&) {
    // No thread to spare: the job runs unwatched.
  }
}

CancelWatcher::~CancelWatcher() {
  watch_->finished.raise();
  if (thread_.joinable()) thread_.join();
}

}  // namespace loomaris::sidecar
