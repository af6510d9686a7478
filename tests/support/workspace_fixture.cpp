/*
 * Makes throwaway folders, opens workspaces in them and runs outside programs on them.
 * TestWorkspace sends a request straight to the router in this process, while run_driver hands
 * request lines to the separate loomaris-api program. The outside programs go through run_command,
 * with shell_quote around paths and SQL so that the shell passes them on unchanged.
 */
#include "support/workspace_fixture.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "json/reply_body.hpp"

namespace loomaris::testing {

namespace {

// Memory-backed when the machine has it: a new workspace's schema is many
// small transactions, and their syncs to disk dominate the suites' time.
std::filesystem::path temp_root() {
  std::error_code ec;
  const std::filesystem::path shm = "/dev/shm";
  // With the error code passed, a machine without this folder gives false here instead of an
  // exception.
  if (std::filesystem::is_directory(shm, ec) && access(shm.c_str(), W_OK) == 0) return shm;
  return std::filesystem::temp_directory_path();
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = (temp_root() / "loomaris-test-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X in place, so path_ can be set only afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A destructor must not throw, so a failed removal is ignored.
  std::filesystem::remove_all(path_, ec);
}

TestWorkspace::TestWorkspace() {
  // The folder member is declared before shared_, so it exists before the open and is removed only
  // after the workspace is closed.
  shared_.emplace(api::open_workspace(dir_.path()));
}

CoreState& TestWorkspace::core() {
  // The lambda's explicit return type keeps this a reference to the state itself; it remains
  // usable after the lock is released.
  return shared_->with_lock([](CoreState& state) -> CoreState& { return state; });
}

ApiReply TestWorkspace::call(const std::string& method, const std::string& path,
                             std::optional<Json> body) {
  ApiReply reply = api::route_api_request(*shared_, method, path, std::move(body));
  // Suites read every body as a tree; a body written straight to text keeps
  // its text beside the tree read back from it.
  if (reply.has_body_text()) reply.body = json::body_tree(reply);
  return reply;
}

std::vector<std::string> run_driver(const std::filesystem::path& workspace,
                                    const std::string& input, int* status,
                                    const std::string& options) {
  TempDir scratch;
  const std::filesystem::path requests = scratch.path() / "requests.jsonl";
  {
    // The inner block closes the file, and so flushes it, before the driver starts reading.
    std::ofstream file(requests, std::ios::binary);
    file << input;
  }
  std::string out = run_command(std::string(LOOMARIS_BIN_DIR) + "/loomaris-api " +
                                    shell_quote(workspace.string()) + " " + options + " < " +
                                    shell_quote(requests.string()),
                                status);
  std::vector<std::string> lines;
  std::istringstream reader(out);
  for (std::string line; std::getline(reader, line);) lines.push_back(line);
  return lines;
}

std::string workspace_sqlite(const std::filesystem::path& workspace, const std::string& sql) {
  // Error messages join the returned text, which is the only sign of a failed statement, as no
  // status is asked for.
  return run_command("sqlite3 " + shell_quote((workspace / "loomaris.db").string()) + " " +
                     shell_quote(sql) + " 2>&1");
}

std::string shell_quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // A single quote cannot be escaped inside single quotes, so it closes them, adds an escaped
    // quote and opens them again: it's becomes 'it'\''s'.
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  out += "'";
  return out;
}

std::string run_command(const std::string& command, int* status) {
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed: " + command);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  int rc = pclose(pipe);
  // pclose returns a wait status, not an exit code; a command ended by a signal reports -1.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

}  // namespace loomaris::testing
