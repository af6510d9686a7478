// Temporary workspaces and the request driver, for the suites.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "json/json.hpp"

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
  api::CoreState& core() { return *core_; }
  const std::filesystem::path& dir() const { return dir_.path(); }
  api::ApiReply call(const std::string& method, const std::string& path,
                     std::optional<Json> body = std::nullopt);

 private:
  TempDir dir_;
  std::optional<api::CoreState> core_;
};

// Runs a command and returns what it wrote on standard output; `status` gets its exit status.
std::string run_command(const std::string& command, int* status = nullptr);
// Quotes a text for the shell.
std::string shell_quote(const std::string& text);

}  // namespace loomaris::testing
