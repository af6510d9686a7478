/*
 * Holds the write side of the engine's input pipe and the status that other threads may ask for.
 * Each write and each access to the error text takes its own mutex, so callers need no lock of
 * their own.
 */
#include "sidecar/sidecar_state.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace loomaris::sidecar {

EnginePipe::~EnginePipe() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> EnginePipe::write_all(const std::string& bytes) {
  // Held over all partial writes, so that two requests cannot mix within a line. If 4 of 10 bytes
  // go out, the next turn sends the other 6.
  std::lock_guard lock(mutex_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string(std::strerror(errno));
    }
    done += static_cast<size_t>(n);
  }
  return std::nullopt;
}

void set_sidecar_status(SidecarState& state, std::optional<std::string> error) {
  std::lock_guard lock(state.status_mutex);
  state.last_error = std::move(error);
}

std::optional<std::string> sidecar_last_error(SidecarState& state) {
  std::lock_guard lock(state.status_mutex);
  return state.last_error;
}

// The three values are read one after another, so they may stem from slightly different moments.
Json sidecar_status_json(SidecarState& state) {
  Json out = Json::object();
  auto error = sidecar_last_error(state);
  out["last_error"] = error ? Json(*error) : Json();
  out["restarts"] = state.restarts.load();
  out["running"] = state.running.load();
  return out;
}

}  // namespace loomaris::sidecar
