// The program's background threads as one group that stops together at exit:
// each thread sleeps on the group's stop signal, and the exit path waits a
// bounded time for all of them to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sidecar/stop_signal.hpp"

namespace loomaris::sidecar {

class BackgroundThreads {
 public:
  BackgroundThreads();
  // Stops the group (waiting at most a second) if that has not been done.
  ~BackgroundThreads();
  BackgroundThreads(const BackgroundThreads&) = delete;
  BackgroundThreads& operator=(const BackgroundThreads&) = delete;

  // What the threads wait on between their cycles.
  const std::shared_ptr<StopSignal>& stop_signal() const { return stop_; }

  // Runs `body` on a new thread of the group. Throws std::system_error when
  // no thread can be started.
  void start(std::function<void()> body);

  // Raises the stop signal and waits up to `limit` for every thread to end.
  // True when all ended; a thread still busy (a request to the maker's
  // service in flight, bounded by its own time-outs) is let go, to end with
  // the process. A second stop does not wait.
  bool stop(std::chrono::milliseconds limit);

 private:
  struct Count {
    std::mutex mutex;
    std::condition_variable changed;
    size_t running = 0;
  };
  std::shared_ptr<StopSignal> stop_;
  std::shared_ptr<Count> count_;
  std::vector<std::thread> threads_;
};

}  // namespace loomaris::sidecar
