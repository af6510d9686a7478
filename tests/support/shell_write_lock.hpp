// The sqlite3 shell as another program that holds a workspace's write lock:
// it runs BEGIN IMMEDIATE and keeps its transaction open until let go.
#pragma once

#include <cstdio>
#include <filesystem>

namespace loomaris::testing {

class ShellWriteLock {
 public:
  // Starts the shell on the database file and returns once it holds the
  // lock; throws std::runtime_error when it does not within 5 s.
  explicit ShellWriteLock(const std::filesystem::path& db_file);
  ShellWriteLock(const ShellWriteLock&) = delete;
  ShellWriteLock& operator=(const ShellWriteLock&) = delete;
  // Commits the shell's empty transaction and ends it; the lock is free after.
  void release();
  ~ShellWriteLock();

 private:
  std::filesystem::path db_file_;
  FILE* shell_ = nullptr;
};

}  // namespace loomaris::testing
