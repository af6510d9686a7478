#include "support/shell_write_lock.hpp"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "db/sqlite.hpp"
#include "db/without_waiting.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

namespace {

// Whether another connection holds the write lock of the file now.
bool write_lock_is_held(const std::filesystem::path& db_file) {
  db::Connection probe = db::Connection::open(db_file);
  db::BusyWaitOff off(probe);
  try {
    probe.exec("BEGIN IMMEDIATE");
    probe.exec("ROLLBACK");
    return false;
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Busy) throw;
    return true;
  }
}

}  // namespace

ShellWriteLock::ShellWriteLock(const std::filesystem::path& db_file) : db_file_(db_file) {
  shell_ = popen(("sqlite3 " + shell_quote(db_file.string()) + " > /dev/null").c_str(), "w");
  if (!shell_) throw std::runtime_error("cannot start the sqlite3 shell");
  // The probe below takes the lock for a moment itself: the shell waits that
  // out rather than failing its BEGIN.
  std::fputs(".timeout 5000\nBEGIN IMMEDIATE;\n", shell_);
  std::fflush(shell_);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!write_lock_is_held(db_file_)) {
    if (std::chrono::steady_clock::now() > end) {
      throw std::runtime_error("the sqlite3 shell did not take the write lock");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void ShellWriteLock::release() {
  if (!shell_) return;
  std::fputs("COMMIT;\n.quit\n", shell_);
  pclose(shell_);
  shell_ = nullptr;
}

ShellWriteLock::~ShellWriteLock() {
  release();
}

}  // namespace loomaris::testing
