// Starting the request driver with the stand-in for a kill -9
// (standins/kill_at_call.c) loaded, for the suites built with
// LOOMARIS_KILL_AT_CALL (the stand-in's library).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kKillStandInLoads = false;  // the sanitizer's runtime must come first
#else
inline constexpr bool kKillStandInLoads = true;
#endif

// The environment settings before a command that load the stand-in, killing
// the program before its `kill_at`-th call that changes a file (0: never);
// `count_file` gets the number of such calls when it ends of itself; with
// `exdev_under`, a rename into or out of the folder "/{exdev_under}/" fails
// as between two file systems.
inline std::string kill_stand_in(long kill_at, const std::filesystem::path& count_file = {},
                                 std::string_view exdev_under = {}) {
  std::string settings = "KILL_AT_CALL=" + std::to_string(kill_at) +
                         " CALL_COUNT_FILE=" + shell_quote(count_file.string()) +
                         " LD_PRELOAD=" + shell_quote(LOOMARIS_KILL_AT_CALL);
  if (!exdev_under.empty()) {
    settings += " RENAME_EXDEV_UNDER=" + shell_quote(std::string(exdev_under));
  }
  return settings;
}

// The settings that make the `fail_at`-th call that changes a file fail with
// `error` (errno), to follow kill_stand_in's.
inline std::string fail_stand_in(long fail_at, int error) {
  return "FAIL_AT_CALL=" + std::to_string(fail_at) + " FAIL_ERRNO=" + std::to_string(error);
}

// The setting that has the stand-in write each call that changes a file to
// `log_file` ("{number} {call} {path}" a line), to follow kill_stand_in's.
inline std::string call_log_stand_in(const std::filesystem::path& log_file) {
  return "CALL_LOG_FILE=" + shell_quote(log_file.string());
}

}  // namespace loomaris::testing
