// The one shared record of the AI engine process: built by the set-up hook,
// kept by the supervisor, used by every caller of the engine.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json_value.hpp"
#include "sidecar/stop_signal.hpp"

namespace loomaris::sidecar {

// The write end of the engine's standard input; one request line at a time.
class EnginePipe {
 public:
  explicit EnginePipe(int fd) : fd_(fd) {}
  ~EnginePipe();
  EnginePipe(const EnginePipe&) = delete;
  EnginePipe& operator=(const EnginePipe&) = delete;
  // Writes all bytes; returns the system's error text on failure.
  std::optional<std::string> write_all(const std::string& bytes);

 private:
  std::mutex mutex_;
  int fd_;
};

// Waiting callers by request id, shared by the callers, the reader of one
// engine process and the supervisor.
struct PendingReplies {
  std::mutex mutex;
  std::map<uint64_t, std::promise<Json>> waiting;
};

struct SidecarConnection {
  std::shared_ptr<EnginePipe> stdin_pipe;
  std::shared_ptr<PendingReplies> pending;
};

// Waits of the supervisor; tests shorten them.
struct SupervisorTimings {
  std::chrono::milliseconds watch{250};
  std::chrono::milliseconds restart_wait{2'000};
  std::chrono::milliseconds first_backoff{2'000};
  std::chrono::milliseconds second_backoff{5'000};
  std::chrono::milliseconds long_backoff{15'000};
  std::chrono::milliseconds not_found_wait{15'000};
};

struct SidecarState {
  std::filesystem::path models_dir;
  std::filesystem::path workspace_dir;
  std::optional<std::filesystem::path> manifest_path;
  SupervisorTimings timings;

  std::mutex connection_mutex;
  std::optional<SidecarConnection> connection;

  std::atomic<uint64_t> next_id{1};
  std::atomic<uint64_t> restarts{0};
  std::atomic<bool> running{false};
  std::atomic<bool> shutting_down{false};
  // Raised with shutting_down: the supervisor sleeps on it, so the exit never
  // waits out a watch, a back-off or the wait for an engine that is missing.
  StopSignal stopping;
  std::atomic<bool> restart_requested{false};
  // Lines from the engine that could not be read (not UTF-8); they are skipped.
  std::atomic<uint64_t> unreadable_lines{0};

  std::mutex status_mutex;
  std::optional<std::string> last_error;
};

void set_sidecar_status(SidecarState& state, std::optional<std::string> error);
std::optional<std::string> sidecar_last_error(SidecarState& state);

// {last_error, restarts, running}, without the core lock.
Json sidecar_status_json(SidecarState& state);

}  // namespace loomaris::sidecar
