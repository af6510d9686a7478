#include "sidecar/background_threads.hpp"

namespace loomaris::sidecar {

BackgroundThreads::BackgroundThreads()
    : stop_(std::make_shared<StopSignal>()), count_(std::make_shared<Count>()) {}

BackgroundThreads::~BackgroundThreads() {
  if (!threads_.empty()) stop(std::chrono::seconds(1));
}

void BackgroundThreads::start(std::function<void()> body) {
  {
    std::lock_guard lock(count_->mutex);
    ++count_->running;
  }
  try {
    threads_.emplace_back([count = count_, body = std::move(body)] {
      try {
        body();
      } catch (...) {
        // A thread body keeps its own failures; nothing may end the process.
      }
      {
        std::lock_guard lock(count->mutex);
        --count->running;
      }
      count->changed.notify_all();
    });
  } catch (...) {
    std::lock_guard lock(count_->mutex);
    --count_->running;
    throw;
  }
}

bool BackgroundThreads::stop(std::chrono::milliseconds limit) {
  stop_->raise();
  bool all_ended;
  {
    // Stopped before: the threads let go then are not waited for again.
    if (threads_.empty()) limit = std::chrono::milliseconds(0);
    std::unique_lock lock(count_->mutex);
    all_ended = count_->changed.wait_for(lock, limit, [&] { return count_->running == 0; });
  }
  for (std::thread& t : threads_) {
    if (all_ended) {
      t.join();
    } else {
      t.detach();
    }
  }
  threads_.clear();
  return all_ended;
}

}  // namespace loomaris::sidecar
