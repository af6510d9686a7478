// One request-driver program (loomaris-api) on a workspace folder, kept
// running: requests go to its standard input a line at a time and its replies
// are read back, so a suite can hold a program open beside others, end it
// or kill it.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::testing {

class DriverProcess {
 public:
  // Starts the driver on the folder, `options` after it on its command line;
  // its standard error goes to `stderr_file` when one is given. Throws
  // std::runtime_error when it cannot start.
  explicit DriverProcess(const std::filesystem::path& workspace,
                         const std::filesystem::path& stderr_file = {},
                         const std::vector<std::string>& options = {});
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;
  // Kills the driver if it still runs.
  ~DriverProcess();

  // Writes the text to the driver's standard input.
  void write_all(const std::string& text);
  // The request ({"method", "path", "body"?}) as one line.
  void send(const Json& request);
  // The driver's next reply ({"body", "status"}); throws std::runtime_error
  // when it ends before it answers or answers a line that is not JSON.
  Json read_reply();
  // send, then read_reply.
  Json ask(const Json& request);

  // Ends its input, so that it exits once it has answered everything.
  void close_input();
  // The exit status once the driver has ended (-1 when a signal ended it).
  int wait();
  // Ends the driver at once, as a crash or kill -9 does.
  void kill();

 private:
  // The next reply line, or false at the end of the driver's output.
  bool read_line(std::string& line);

  pid_t pid_ = -1;
  int to_driver_ = -1;
  FILE* from_driver_ = nullptr;
};

// {"method", "path", "body"?} for a request line; `path` under /api/v1/.
Json driver_request(const std::string& method, const std::string& path,
                    std::optional<Json> body = std::nullopt);

}  // namespace loomaris::testing
