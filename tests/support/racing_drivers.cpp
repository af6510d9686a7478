#include "support/racing_drivers.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "json/strict_reader.hpp"

extern char** environ;

namespace loomaris::testing {

namespace {

// One driver process: its standard input to write to, its standard output
// read line by line.
class DriverProcess {
 public:
  DriverProcess(const std::filesystem::path& workspace, const std::vector<std::string>& options) {
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    const std::string program = std::string(LOOMARIS_BIN_DIR) + "/loomaris-api";
    const std::string folder = workspace.string();
    std::vector<char*> argv = {const_cast<char*>(program.c_str()),
                               const_cast<char*>(folder.c_str())};
    for (const std::string& option : options) argv.push_back(const_cast<char*>(option.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    to_driver_ = in[1];
    from_driver_ = fdopen(out[0], "r");
    if (rc != 0 || !from_driver_) throw std::runtime_error("cannot start " + program);
  }
  DriverProcess(const DriverProcess&) = delete;
  DriverProcess& operator=(const DriverProcess&) = delete;
  ~DriverProcess() {
    close_input();
    if (from_driver_) fclose(from_driver_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void write_all(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = write(to_driver_, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("the driver stopped reading its requests");
      done += static_cast<size_t>(n);
    }
  }
  void close_input() {
    if (to_driver_ >= 0) close(to_driver_);
    to_driver_ = -1;
  }
  // The next reply line, or false at the end of the driver's output.
  bool read_line(std::string& line) {
    line.clear();
    for (int c; (c = std::fgetc(from_driver_)) != EOF;) {
      if (c == '\n') return true;
      line.push_back(static_cast<char>(c));
    }
    return !line.empty();
  }
  // The exit status once the driver has ended.
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int to_driver_ = -1;
  FILE* from_driver_ = nullptr;
};

// The driver's reply to its last request, read as JSON.
Json read_reply(DriverProcess& driver) {
  std::string line;
  if (!driver.read_line(line)) throw std::runtime_error("a driver ended before it answered");
  return json::parse_strict(line);
}

}  // namespace

RaceReplies race_drivers(const std::filesystem::path& workspace, const std::vector<Json>& first,
                         const std::vector<Json>& second, const std::vector<std::string>& options) {
  if (first.size() != second.size()) throw std::invalid_argument("the lists differ in length");
  // A driver that ends early makes a write fail rather than end this program.
  signal(SIGPIPE, SIG_IGN);
  DriverProcess a(workspace, options);
  DriverProcess b(workspace, options);
  // Both programs have opened the workspace and answered before the race.
  const std::string ready = R"({"method":"GET","path":"/api/v1/modules"})"
                            "\n";
  a.write_all(ready);
  b.write_all(ready);
  read_reply(a);
  read_reply(b);

  // A barrier per step: each pair of requests goes out at the same moment,
  // and the next pair only once both are answered, so the two programs meet
  // on every order instead of drifting apart.
  RaceReplies replies;
  for (size_t i = 0; i < first.size(); ++i) {
    const std::string line_a = first[i].dump() + "\n";
    const std::string line_b = second[i].dump() + "\n";
    // Neither program is always the first to be handed its line.
    if (i % 2 == 0) {
      a.write_all(line_a);
      b.write_all(line_b);
    } else {
      b.write_all(line_b);
      a.write_all(line_a);
    }
    replies.first.push_back(read_reply(a));
    replies.second.push_back(read_reply(b));
  }
  a.close_input();
  b.close_input();
  if (a.wait() != 0 || b.wait() != 0) throw std::runtime_error("a driver exited with a failure");
  return replies;
}

}  // namespace loomaris::testing
