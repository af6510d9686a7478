// The engine's line protocol: one compact JSON request per line on its
// standard input, one reply per line on its standard output, matched by id.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <variant>

#include "base/json_value.hpp"
#include "sidecar/sidecar_state.hpp"

namespace loomaris::sidecar {

struct SidecarFailure {
  std::string text;
};

// Sends one request and waits up to `timeout` (counted after the write) for
// its reply. The reply object comes back whole, also an `error` reply and the
// stand-in reply of an engine that went away. Failures: "sidecar is not
// running", "sidecar write failed: {}", "sidecar call timed out".
std::variant<Json, SidecarFailure> sidecar_call(SidecarState& state, const std::string& method,
                                                const Json& params,
                                                std::chrono::milliseconds timeout);

// The answer every waiting caller gets when the engine process ends.
Json sidecar_gone_reply();

// Reader thread body for one engine process: routes reply lines to their
// callers until the stream ends, then closes `fd`. A line that is not JSON,
// not an object or has no integer id is dropped; a line that is not UTF-8 is
// dropped too and counted in `state.unreadable_lines`.
void read_sidecar_output(std::shared_ptr<PendingReplies> pending, int fd,
                         std::shared_ptr<SidecarState> state);

}  // namespace loomaris::sidecar
