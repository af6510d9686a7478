#include "frame/program_hold.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/core_error.hpp"
#include "base/digest.hpp"

namespace loomaris::frame {

namespace {

constexpr std::string_view kOwnSuffix = ".lock";

std::string errno_text() {
  return std::strerror(errno);
}

// Opens (making it when missing) a lock file beneath `dir_fd`, never through
// a link planted there.
int open_lock_file(int dir_fd, const char* name, const std::filesystem::path& shown) {
  const int fd = ::openat(dir_fd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    throw CoreError::io("cannot open the lock file " + shown.string() + ": " + errno_text());
  return fd;
}

// flock, retried when a signal cuts it short.
int lock_file(int fd, int operation) {
  int rc;
  do {
    rc = ::flock(fd, operation);
  } while (rc != 0 && errno == EINTR);
  return rc;
}

void lock_or_throw(int fd, int operation, const std::filesystem::path& shown) {
  if (lock_file(fd, operation) != 0) {
    throw CoreError::io("cannot lock " + shown.string() + ": " + errno_text());
  }
}

// Whether `name` is of the form "<digits>-<16 hex>", so that it names a file
// inside programs/ and nothing else.
bool is_program_name(std::string_view name) {
  const size_t dash = name.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash > 10) return false;
  if (name.size() - dash - 1 != 16) return false;
  for (size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  for (size_t i = dash + 1; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string new_program_name() {
  const std::vector<uint8_t> bytes = random_bytes(8);
  return std::to_string(::getpid()) + "-" + hex_lower(bytes.data(), bytes.size());
}

// The start gate, held while this scope lasts.
class StartGate {
 public:
  StartGate(int dir_fd, const std::filesystem::path& folder)
      : fd_(open_lock_file(dir_fd, kStartGateFileName, folder / kStartGateFileName)) {
    if (lock_file(fd_, LOCK_EX) != 0) {
      const std::string why = errno_text();
      ::close(fd_);
      throw CoreError::io("cannot lock " + (folder / kStartGateFileName).string() + ": " + why);
    }
  }
  ~StartGate() { ::close(fd_); }
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

 private:
  int fd_;
};

class FolderFd {
 public:
  explicit FolderFd(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~FolderFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderFd(const FolderFd&) = delete;
  FolderFd& operator=(const FolderFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The programs/ folder beneath `top`, made when missing; -1 when it cannot be
// opened as a folder of its own (a link planted there is not followed).
int open_programs_folder(int top, bool create) {
  if (create) ::mkdirat(top, kProgramsFolderName, 0700);
  return ::openat(top, kProgramsFolderName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Whether the open file `fd` is the one named `file_name` in the folder.
bool is_named(int fd, int programs_fd, const char* file_name) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 &&
         ::fstatat(programs_fd, file_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Whether the program file `file_name` in the open programs/ folder is held.
bool own_file_is_held(int programs_fd, const char* file_name) {
  const int fd = ::openat(programs_fd, file_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = lock_file(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

// Removes the program file `file_name` unless its program holds it, holding
// the lock while it does: a program that made the file and has not locked it
// yet then fails to, and makes another.
void remove_if_not_held(int programs_fd, const char* file_name) {
  const int fd = ::openat(programs_fd, file_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  if (lock_file(fd, LOCK_EX | LOCK_NB) == 0 && is_named(fd, programs_fd, file_name)) {
    ::unlinkat(programs_fd, file_name, 0);
  }
  ::close(fd);
}

// Makes and locks this program's own file; `name` may change on the way. A
// program removing stale files locks each before it removes it, so a file
// made here and removed before this program could lock it is told by its
// name no longer leading to it, and made again under a new name.
int make_own_file(int programs_fd, const std::filesystem::path& folder, std::string& name) {
  for (int attempt = 0;; ++attempt) {
    const std::string file_name = name + std::string(kOwnSuffix);
    const std::filesystem::path shown = folder / kProgramsFolderName / file_name;
    const int fd = ::openat(programs_fd, file_name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw CoreError::io("cannot make " + shown.string() + ": " + errno_text());
    const bool locked = lock_file(fd, LOCK_EX | LOCK_NB) == 0;
    const int failure = errno;
    if (locked && is_named(fd, programs_fd, file_name.c_str())) return fd;
    ::close(fd);
    if (attempt >= 8 || (!locked && failure != EWOULDBLOCK)) {
      throw CoreError::io("cannot lock " + shown.string() + ": " +
                          std::strerror(locked ? ENOENT : failure));
    }
    name = new_program_name();
  }
}

}  // namespace

std::shared_ptr<ProgramHold> ProgramHold::take(const std::filesystem::path& folder,
                                               const std::function<void()>& while_alone,
                                               bool* was_alone) {
  FolderFd top(folder);
  if (top.get() < 0) {
    throw CoreError::io("cannot open the workspace folder " + folder.string() + ": " +
                        errno_text());
  }
  std::shared_ptr<ProgramHold> hold(new ProgramHold());
  hold->folder_ = folder;
  hold->name_ = new_program_name();

  // This program's own file first, so that it counts as running from the
  // moment it holds the workspace.
  const int programs_fd = open_programs_folder(top.get(), true);
  if (programs_fd < 0) {
    throw CoreError::io("cannot open " + (folder / kProgramsFolderName).string() + ": " +
                        errno_text());
  }
  try {
    hold->own_fd_ = make_own_file(programs_fd, folder, hold->name_);
  } catch (...) {
    ::close(programs_fd);
    throw;
  }
  ::close(programs_fd);

  StartGate gate(top.get(), folder);
  hold->hold_fd_ = open_lock_file(top.get(), kHoldFileName, folder / kHoldFileName);
  // Exclusive holders exist only under the gate, which this program holds, so
  // the shared lock below never waits; the step from exclusive to shared is
  // not atomic, but no other program can take the lock in between.
  const bool alone = lock_file(hold->hold_fd_, LOCK_EX | LOCK_NB) == 0;
  if (!alone && errno != EWOULDBLOCK) {
    throw CoreError::io("cannot lock " + (folder / kHoldFileName).string() + ": " + errno_text());
  }
  if (was_alone) *was_alone = alone;
  if (alone && while_alone) {
    try {
      while_alone();
    } catch (...) {
      // The hold goes before the gate: the program that starts next finds
      // the workspace free and takes up what this one could not finish,
      // rather than opening it beside a program that is stopping.
      ::close(std::exchange(hold->hold_fd_, -1));
      throw;
    }
  }
  lock_or_throw(hold->hold_fd_, LOCK_SH, folder / kHoldFileName);
  return hold;
}

ProgramHold::~ProgramHold() {
  if (hold_fd_ >= 0) ::close(hold_fd_);
  if (own_fd_ >= 0) {
    FolderFd top(folder_);
    if (top.get() >= 0) {
      const int programs_fd = open_programs_folder(top.get(), false);
      if (programs_fd >= 0) {
        ::unlinkat(programs_fd, (name_ + std::string(kOwnSuffix)).c_str(), 0);
        ::close(programs_fd);
      }
    }
    ::close(own_fd_);
  }
}

bool ProgramHold::run_alone(const std::function<void()>& fn) {
  FolderFd top(folder_);
  if (top.get() < 0) {
    throw CoreError::io("cannot open the workspace folder " + folder_.string() + ": " +
                        errno_text());
  }
  StartGate gate(top.get(), folder_);
  // A failed step from shared to exclusive may have let go of the shared lock
  // (flock converts by unlocking first); it is taken again below, which never
  // waits while this program holds the gate.
  const bool alone = lock_file(hold_fd_, LOCK_EX | LOCK_NB) == 0;
  const int failure = errno;
  if (alone) {
    try {
      fn();
    } catch (...) {
      lock_or_throw(hold_fd_, LOCK_SH, folder_ / kHoldFileName);
      throw;
    }
  }
  lock_or_throw(hold_fd_, LOCK_SH, folder_ / kHoldFileName);
  if (!alone && failure != EWOULDBLOCK) {
    throw CoreError::io("cannot lock " + (folder_ / kHoldFileName).string() + ": " +
                        std::strerror(failure));
  }
  return alone;
}

bool ProgramHold::holds_alone() {
  return run_alone([] {});
}

void run_at_start_gate(const std::filesystem::path& folder, const std::function<void()>& fn) {
  FolderFd top(folder);
  if (top.get() < 0) {
    throw CoreError::io("cannot open the workspace folder " + folder.string() + ": " +
                        errno_text());
  }
  StartGate gate(top.get(), folder);
  fn();
}

bool program_is_running(const std::filesystem::path& folder, std::string_view name) {
  if (!is_program_name(name)) return false;
  FolderFd top(folder);
  if (top.get() < 0) return false;
  const int programs_fd = open_programs_folder(top.get(), false);
  if (programs_fd < 0) return false;
  const std::string file_name = std::string(name) + std::string(kOwnSuffix);
  const bool held = own_file_is_held(programs_fd, file_name.c_str());
  ::close(programs_fd);
  return held;
}

void remove_stale_program_files(const std::filesystem::path& folder) {
  FolderFd top(folder);
  if (top.get() < 0) return;
  const int programs_fd = open_programs_folder(top.get(), false);
  if (programs_fd < 0) return;
  const int listed = ::dup(programs_fd);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (!dir && listed >= 0) ::close(listed);
  std::vector<std::string> program_files;
  while (dir) {
    const dirent* entry = ::readdir(dir);
    if (!entry) break;
    const std::string_view file_name = entry->d_name;
    if (file_name.size() <= kOwnSuffix.size() || !file_name.ends_with(kOwnSuffix)) continue;
    const std::string_view name = file_name.substr(0, file_name.size() - kOwnSuffix.size());
    if (is_program_name(name)) program_files.emplace_back(file_name);
  }
  if (dir) ::closedir(dir);
  for (const std::string& file_name : program_files) {
    remove_if_not_held(programs_fd, file_name.c_str());
  }
  ::close(programs_fd);
}

}  // namespace loomaris::frame
