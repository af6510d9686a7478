// A flag that ends a background thread's waits at once when it is raised: the
// threads sleep on it between their cycles, so a stop never waits out a sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace loomaris::sidecar {

class StopSignal {
 public:
  // Raises the flag and wakes every waiter.
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool raised() const {
    std::lock_guard lock(mutex_);
    return raised_;
  }
  // Waits up to `limit`; true when the flag is raised (before or during the wait).
  bool wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return raised_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace loomaris::sidecar
