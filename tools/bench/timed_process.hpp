// Timing whole programs for the benchmarks: one run from start to exit.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace loomaris::benchtools {

struct ProcessRun {
  double ms = 0;         // wall time from start to exit
  long peak_rss_kb = 0;  // the largest resident set of the process itself
};

// Runs a program to its end with its output discarded and, when `input` names
// a file, that file on its standard input.
inline ProcessRun run_process_measured(const std::vector<std::string>& argv,
                                       const std::filesystem::path& input = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
  return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

// Runs a program to its end with its output discarded; its wall time in milliseconds.
inline double run_process(const std::vector<std::string>& argv) {
  return run_process_measured(argv).ms;
}

// Headless Chromium printing a local HTML file to a PDF, with a profile folder
// of its own and nothing fetched or synced on the side.
inline std::vector<std::string> chromium_print_argv(const std::string& chromium,
                                                    const std::filesystem::path& profile,
                                                    const std::filesystem::path& pdf,
                                                    const std::filesystem::path& html) {
  std::vector<std::string> argv = {chromium,
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.string(),
                                   "--no-pdf-header-footer",
                                   "--print-to-pdf=" + pdf.string()};
  if (geteuid() == 0) argv.push_back("--no-sandbox");
  argv.push_back("file://" + html.string());
  return argv;
}

}  // namespace loomaris::benchtools
