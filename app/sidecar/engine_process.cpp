/*
 * Picks which engine program to run, starts it with pipes on its standard input and output, and
 * ends it again. A lookup turns an environment value or a list of candidate paths into an
 * EngineLaunch, which start_engine turns into a pid and our two pipe ends. From then on the caller
 * owns both descriptors and must have the child waited for once, through engine_has_ended or
 * kill_and_reap.
 */
#include "sidecar/engine_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "text/unicode.hpp"

extern char** environ;

namespace loomaris::sidecar {

namespace fs = std::filesystem;

namespace {

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool has_py_extension(const fs::path& p) {
  std::string name = p.filename().string();
  size_t dot = name.rfind('.');
  // A leading dot starts a hidden name, not an extension: "ai_engine.py" passes, ".py" has its dot
  // at 0 and does not.
  if (dot == std::string::npos || dot == 0) return false;
  return name.substr(dot + 1) == "py";
}

}  // namespace

bool is_trusted_place(const fs::path& file) {
  std::error_code ec;
  // Links are resolved first, so that the parents walked below are the real folders; a missing
  // file fails here.
  fs::path place = fs::canonical(file, ec);
  if (ec) return false;
  const uid_t me = geteuid();
  for (;;) {
    struct stat info;
    if (::stat(place.c_str(), &info) != 0) return false;
    if (info.st_uid != 0 && info.st_uid != me) return false;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    // The root is its own parent, which ends the walk: /opt/app/ai_engine is checked, then
    // /opt/app, /opt and /.
    if (!place.has_parent_path() || place.parent_path() == place) return true;
    place = place.parent_path();
  }
}

EngineLaunch find_engine(const EngineLookup& lookup) {
  // This path is returned without the file and trust checks below, so a wrong one shows up only
  // when the start fails.
  if (lookup.env_value && text::is_valid_utf8(*lookup.env_value)) {
    fs::path p(*lookup.env_value);
    return {has_py_extension(p) ? EngineLaunch::Kind::Script : EngineLaunch::Kind::Executable, p};
  }
  struct Candidate {
    fs::path path;
    EngineLaunch::Kind kind;
  };
  std::vector<Candidate> candidates;
  if (lookup.program_dir) {
    const fs::path& dir = *lookup.program_dir;
    candidates.push_back({dir / "ai_engine", EngineLaunch::Kind::Executable});
    candidates.push_back({dir / "sidecar" / "ai_engine.py", EngineLaunch::Kind::Script});
    candidates.push_back({dir / "ai_engine.py", EngineLaunch::Kind::Script});
  }
  if (lookup.checkout_dir) {
    candidates.push_back({*lookup.checkout_dir / "ai_engine.py", EngineLaunch::Kind::Script});
  }
  for (const Candidate& c : candidates) {
    if (is_file(c.path) && lookup.trusted(c.path)) return {c.kind, c.path};
  }
  return {};
}

std::optional<fs::path> checkout_engine_dir() {
#ifdef LOOMARIS_CHECKOUT_ENGINE_DIR
  return fs::path(LOOMARIS_CHECKOUT_ENGINE_DIR);
#else
  return std::nullopt;
#endif
}

std::optional<fs::path> program_dir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

namespace {

// Spawns one program; returns errno on failure.
int spawn(const std::string& program, bool search_path, const std::vector<std::string>& args,
          int child_stdin, int child_stdout, pid_t* pid) {
  // argv borrows the text of `program` and `args`, so both must stay alive and unchanged until the
  // spawn call returns.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open across exec, while the pipe descriptors themselves are
  // close-on-exec and vanish from the child.
  posix_spawn_file_actions_adddup2(&actions, child_stdin, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, child_stdout, STDOUT_FILENO);
  // The child must not inherit our ignored SIGPIPE.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  int rc = search_path ? posix_spawnp(pid, program.c_str(), &actions, &attr, argv.data(), environ)
                       : posix_spawn(pid, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

}  // namespace

std::variant<EngineProcess, std::string> start_engine(const EngineLaunch& launch,
                                                      const std::vector<std::string>& args) {
  int in_pipe[2], out_pipe[2];
  // Without O_CLOEXEC the child would also hold our write end of its own input and could not see
  // that input end when we close it.
  if (pipe2(in_pipe, O_CLOEXEC) != 0) return std::string(std::strerror(errno));
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    // close may overwrite errno, so it is saved first.
    int e = errno;
    close(in_pipe[0]);
    close(in_pipe[1]);
    return std::string(std::strerror(e));
  }
  pid_t pid = -1;
  int rc = 0;
  if (launch.kind == EngineLaunch::Kind::Script) {
    std::vector<std::string> script_args;
    script_args.push_back(launch.path.string());
    script_args.insert(script_args.end(), args.begin(), args.end());
    // Only a failed spawn moves on to the next name; an interpreter that starts and then exits
    // counts as started. If none starts, the error of the last one is reported.
    for (const char* interpreter : {"python3", "python", "py"}) {
      rc = spawn(interpreter, true, script_args, in_pipe[0], out_pipe[1], &pid);
      if (rc == 0) break;
    }
  } else {
    rc = spawn(launch.path.string(), false, args, in_pipe[0], out_pipe[1], &pid);
  }
  // The child has its own copies. Keeping out_pipe[1] open here would stop our reader from seeing
  // the end of the stream after the child is gone.
  close(in_pipe[0]);
  close(out_pipe[1]);
  if (rc != 0) {
    close(in_pipe[1]);
    close(out_pipe[0]);
    return std::string(std::strerror(rc));
  }
  return EngineProcess{pid, in_pipe[1], out_pipe[0]};
}

// waitpid gives 0 while the child runs. A call that finds it ended also reaps it, after which the
// pid may be reused and must not be signalled.
bool engine_has_ended(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  return r != 0;
}

// The pid must be a child not yet reaped. The wait is repeated only when a signal interrupts it.
void kill_and_reap(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace loomaris::sidecar
