// A stand-in server (a Python script of tests/standins) in a child process,
// for the suites that exercise the real HTTP client. The script listens on
// 127.0.0.1 only and prints its port(s) on its first line.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::testing {

class LoopbackServer {
 public:
  // `script`: a file name under tests/standins; `args` go after it.
  explicit LoopbackServer(const std::string& script, const std::vector<std::string>& args = {});
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:PORT" of the first port; empty when the server did not start.
  std::string base;
  // One such address per port printed, in order.
  std::vector<std::string> bases;

 private:
  pid_t pid_ = -1;
};

// A control request to a stand-in (a JSON POST, or a GET without a body);
// its answer's body as JSON. Throws std::runtime_error when it cannot be made.
Json control_request(const std::string& base, const std::string& path,
                     const std::optional<Json>& body);

}  // namespace loomaris::testing
