// Finding and starting the AI engine program as a child process with piped
// standard input and output.
#pragma once

#include <sys/types.h>

#include <filesystem>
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

// Decided once: `LOOMARIS_SIDECAR` when set to valid UTF-8 (a script when its
// extension is exactly "py"), else `ai_engine` beside the program, else
// `sidecar/ai_engine.py` in the program's folder or up to 5 ancestors, else
// `ai_engine.py` beside the program.
EngineLaunch find_engine(const std::optional<std::string>& env_value,
                         const std::optional<std::filesystem::path>& program_dir);

// The folder of the running program, if it can be determined.
std::optional<std::filesystem::path> program_dir();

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
