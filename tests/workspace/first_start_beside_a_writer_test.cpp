// The first start on a new workspace whose database another program (the
// sqlite3 shell) holds with BEGIN IMMEDIATE, for the request driver and the
// development server as processes: a lock let go after 0.5 s is waited for
// and the program answers; one held past the busy timeout makes the program
// refuse with the busy sentence and exit 1, as any busy start does.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "db/sqlite.hpp"
#include "support/driver_process.hpp"
#include "support/shell_write_lock.hpp"
#include "workspace_test_util.hpp"

extern char** environ;

namespace loomaris::workspace {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::driver_request;
using loomaris::testing::DriverProcess;
using loomaris::testing::TempDir;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

const std::string kBusy =
    "the workspace is busy \u2014 another program is writing to it; try again";

// What one start of a program came to.
struct Outcome {
  bool answered = false;  // a read of the seasons answered 200
  int exit_status = -2;   // when it ended of itself
  std::string error_output;
};

// The driver: one read, then its input ends.
Outcome start_driver(const fs::path& ws, const fs::path& scratch) {
  Outcome out;
  DriverProcess driver(ws, scratch / "driver-stderr.txt");
  try {
    Json reply = driver.ask(driver_request("GET", "seasons"));
    out.answered = reply["status"] == 200;
  } catch (const std::runtime_error&) {
    // It ended before it answered.
  }
  driver.close_input();
  out.exit_status = driver.wait();
  out.error_output = test::slurp(scratch / "driver-stderr.txt");
  return out;
}

// One GET over HTTP to the server on 127.0.0.1:port; its status, or 0.
int http_get_status(int port, const std::string& target) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return 0;
  }
  const std::string host = "127.0.0.1:" + std::to_string(port);
  const std::string request =
      "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string reply;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) reply.append(buffer, size_t(n));
  ::close(fd);
  if (reply.rfind("HTTP/1.1 ", 0) != 0 || reply.size() < 12) return 0;
  return std::stoi(reply.substr(9, 3));
}

// The development server on a port of its own choosing: once it says where
// it listens, one read over HTTP, then it is stopped.
Outcome start_devserver(const fs::path& ws, const fs::path& scratch) {
  Outcome out;
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  const fs::path error_file = scratch / "devserver-stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  std::string program = std::string(LOOMARIS_BIN_DIR) + "/loomaris-devserver";
  std::string folder = ws.string();
  char port_zero[] = "0";
  char* argv[] = {program.data(), folder.data(), port_zero, nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    throw std::runtime_error("cannot start " + program);
  }
  std::string banner;
  char c;
  while (::read(pipe_fds[0], &c, 1) == 1 && c != '\n') banner += c;
  ::close(pipe_fds[0]);
  const size_t colon = banner.rfind(':');
  bool running = false;
  if (colon != std::string::npos) {
    running = true;
    out.answered = http_get_status(std::stoi(banner.substr(colon + 1)), "/api/v1/seasons") == 200;
    ::kill(pid, SIGTERM);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!running && WIFEXITED(status)) out.exit_status = WEXITSTATUS(status);
  out.error_output = test::slurp(error_file);
  return out;
}

TEST(FirstStartBesideAWriter, WaitsForTheLockThenRefusesAsBusy) {
  struct Program {
    const char* name;
    Outcome (*start)(const fs::path& ws, const fs::path& scratch);
    std::string refusal;  // its line for a workspace it cannot open
  };
  const Program programs[] = {
      {"loomaris-api", start_driver,
       "loomaris-api: cannot open the workspace: \"" + kBusy + "\"\n"},
      {"loomaris-devserver", start_devserver,
       "loomaris-devserver: cannot open the workspace: \"" + kBusy + "\"\n"},
  };
  struct Hold {
    std::optional<milliseconds> held_for;  // none: past the whole wait
  };
  const Hold holds[] = {{milliseconds(500)}, {std::nullopt}};
  for (const Program& program : programs) {
    for (const Hold& hold : holds) {
      const std::string what =
          std::string(program.name) +
          (hold.held_for ? ", the lock let go after 0.5 s" : ", the lock held past the wait");
      TempDir dir;
      const fs::path ws = dir.path() / "ws";
      fs::create_directories(ws);
      loomaris::testing::ShellWriteLock lock(ws / "loomaris.db");
      std::thread releaser;
      if (hold.held_for) {
        releaser = std::thread([&lock, held = *hold.held_for] {
          std::this_thread::sleep_for(held);
          lock.release();
        });
      }
      const auto started = steady_clock::now();
      const Outcome outcome = program.start(ws, dir.path());
      const auto took = steady_clock::now() - started;
      if (releaser.joinable()) releaser.join();
      lock.release();
      if (hold.held_for) {
        EXPECT_TRUE(outcome.answered) << what << ": " << outcome.error_output;
        EXPECT_EQ(outcome.error_output, "") << what;
        EXPECT_EQ(loomaris::testing::workspace_sqlite(ws, "PRAGMA journal_mode"), "wal\n") << what;
        EXPECT_EQ(loomaris::testing::workspace_sqlite(ws, "PRAGMA integrity_check"), "ok\n")
            << what;
        EXPECT_LT(took, std::chrono::seconds(4)) << what;
      } else {
        EXPECT_FALSE(outcome.answered) << what;
        EXPECT_EQ(outcome.exit_status, 1) << what;
        EXPECT_EQ(outcome.error_output, program.refusal) << what;
        EXPECT_GE(took, milliseconds(db::kBusyTimeoutMillis)) << what;
        EXPECT_LT(took, milliseconds(db::kBusyTimeoutMillis + 3000)) << what;
        // The next start, with nobody writing, makes the workspace whole.
        const Outcome again = program.start(ws, dir.path());
        EXPECT_TRUE(again.answered) << what << ": " << again.error_output;
      }
    }
  }
}

}  // namespace
}  // namespace loomaris::workspace
