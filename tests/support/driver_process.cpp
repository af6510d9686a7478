/*
 * Runs the driver as a child process joined by two pipes, one for request lines and one for reply
 * lines. Requests are written straight to the first pipe; replies are read through a stdio stream
 * on the second. wait and kill both reap the child and reset pid_, which leaves the destructor
 * nothing to kill.
 */
#include "support/driver_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "json/strict_reader.hpp"

extern char** environ;

namespace loomaris::testing {

DriverProcess::DriverProcess(const std::filesystem::path& workspace,
                             const std::filesystem::path& stderr_file,
                             const std::vector<std::string>& options) {
  // A driver that ends early makes a write fail rather than end this program.
  signal(SIGPIPE, SIG_IGN);
  int in[2];
  int out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  if (!stderr_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, stderr_file.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
  }
  // The child drops its original pipe ends once they are copied to 0 and 1. If it kept in[1], its
  // own copy would hold its input open and close_input could not end it.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const std::string program = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";
  const std::string folder = workspace.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str())};
  for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends; while it held out[1], reading would not reach end of
  // file after the driver ended.
  close(in[0]);
  close(out[1]);
  to_driver_ = in[1];
  from_driver_ = fdopen(out[0], "r");
  if (rc != 0 || !from_driver_) throw std::runtime_error("cannot start " + program);
}

DriverProcess::~DriverProcess() {
  close_input();
  if (from_driver_) fclose(from_driver_);
  kill();
}

// A pipe may take only part of the text, so the loop goes on from the first unwritten byte and
// retries an interrupted write.
void DriverProcess::write_all(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(to_driver_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("the driver stopped reading its requests");
    done += static_cast<size_t>(n);
  }
}

void DriverProcess::send(const Json& request) {
  write_all(request.dump() + "\n");
}

Json DriverProcess::read_reply() {
  std::string line;
  if (!read_line(line)) throw std::runtime_error("a driver ended before it answered");
  return json::parse_strict(line);
}

Json DriverProcess::ask(const Json& request) {
  send(request);
  return read_reply();
}

void DriverProcess::close_input() {
  if (to_driver_ >= 0) close(to_driver_);
  to_driver_ = -1;
}

// A last line without a newline still counts: "ab" and then end of file gives true with "ab", and
// the next call gives false.
bool DriverProcess::read_line(std::string& line) {
  line.clear();
  for (int c; (c = std::fgetc(from_driver_)) != EOF;) {
    if (c == '\n') return true;
    line.push_back(static_cast<char>(c));
  }
  return !line.empty();
}

int DriverProcess::wait() {
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Does nothing once the child is reaped: its number may since belong to another process, which
// must not get the signal.
void DriverProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

Json driver_request(const std::string& method, const std::string& path, std::optional<Json> body) {
  Json request = {{"method", method}, {"path", "/api/v1/" + path}};
  if (body) request["body"] = std::move(*body);
  return request;
}

}  // namespace loomaris::testing
