// Temporary workspaces and the request driver, for the suites.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::testing {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A workspace opened in-process the way the driver opens it.
class TestWorkspace {
 public:
  TestWorkspace();
  // The state itself: a suite runs on one thread, so it reaches the state
  // without holding the lock between its own steps.
  CoreState& core();
  SharedCore& shared() { return *shared_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  // Closes the workspace as a program that ends does (its database and its
  // hold), keeping the folder; the state is gone after it.
  void close() { shared_.reset(); }
  // The router's reply; a body written as text is also read back into `body`.
  ApiReply call(const std::string& method, const std::string& path,
                std::optional<Json> body = std::nullopt);

 private:
  TempDir dir_;
  std::optional<SharedCore> shared_;
};

// Feeds `input` (request lines, any bytes) to the request driver on the
// workspace folder; returns its reply lines, and its exit status in `status`.
// `options` go after the folder on the command line, already quoted.
std::vector<std::string> run_driver(const std::filesystem::path& workspace,
                                    const std::string& input, int* status = nullptr,
                                    const std::string& options = "");

// The sqlite3 shell's output for `sql` on the database of a workspace folder.
std::string workspace_sqlite(const std::filesystem::path& workspace, const std::string& sql);

// Runs a command and returns what it wrote on standard output; `status` gets its exit status.
std::string run_command(const std::string& command, int* status = nullptr);
// Quotes a text for the shell.
std::string shell_quote(const std::string& text);

}  // namespace loomaris::testing
