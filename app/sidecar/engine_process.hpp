// Finding and starting the AI engine program as a child process with piped
// standard input and output.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace loomaris::sidecar {

struct EngineLaunch {
  enum class Kind { Executable, Script, NotFound };
  Kind kind = Kind::NotFound;
  std::filesystem::path path;
};

inline constexpr const char* kEngineNotFound =
    "ai_engine not found (looked beside the app and in dev checkouts)";

// A file that no other user of the machine can have put or changed: it and
// every folder above it (links resolved) belong to root or to this user and
// are writable by neither group nor others.
bool is_trusted_place(const std::filesystem::path& file);

struct EngineLookup {
  std::optional<std::string> env_value;               // LOOMARIS_SIDECAR
  std::optional<std::filesystem::path> program_dir;   // the running program's folder
  std::optional<std::filesystem::path> checkout_dir;  // checkout_engine_dir()
  std::function<bool(const std::filesystem::path&)> trusted = is_trusted_place;
};

// Decided once: `LOOMARIS_SIDECAR` when set to valid UTF-8, used as given (a
// script when its extension is exactly "py"); else, beside the program,
// `ai_engine`, `sidecar/ai_engine.py`, `ai_engine.py`; else `ai_engine.py` in
// the source tree's engine folder of a build made from a checkout. A file
// found beside the program or in the checkout counts only in a trusted place:
// a folder anyone can write to (such as a `sidecar` folder planted in /tmp)
// would run another user's program.
EngineLaunch find_engine(const EngineLookup& lookup);

// The folder of the running program, if it can be determined.
std::optional<std::filesystem::path> program_dir();
// The source tree's engine folder when this build was made from a checkout.
std::optional<std::filesystem::path> checkout_engine_dir();

struct EngineProcess {
  pid_t pid = -1;
  int stdin_fd = -1;   // our write end
  int stdout_fd = -1;  // our read end
};

// Starts the engine with `args` (a script through python3, python or py, the
// first that starts). Standard error is inherited. Fails with the system's text.
std::variant<EngineProcess, std::string> start_engine(const EngineLaunch& launch,
                                                      const std::vector<std::string>& args);

// Non-blocking check; a failing check counts as ended.
bool engine_has_ended(pid_t pid);
// Kills the process (if it is still there) and waits for it.
void kill_and_reap(pid_t pid);

}  // namespace loomaris::sidecar
