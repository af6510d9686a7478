/*
 * Wraps an open connection in the shared, lock-guarded state, and settles which database file
 * writers wait on and which failures poison the lock.
 */
#include "frame/core_state.hpp"

#include <sqlite3.h>

#include "base/core_error.hpp"
#include "db/write_turn.hpp"

namespace loomaris {

CoreState new_core_state(db::Connection db) {
  CoreState state;
  state.db = std::move(db);
  return state;
}

const std::filesystem::path& require_workspace_dir(const CoreState& core) {
  if (!core.workspace_dir) {
    throw CoreError::internal("the workspace data directory is not available");
  }
  return *core.workspace_dir;
}

bool failure_poisons_lock(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CoreError&) {
    return false;
  } catch (...) {
    return true;
  }
}

SharedCore::SharedCore(CoreState state) : inner_(std::make_shared<Inner>()) {
  inner_->state = std::move(state);
  if (inner_->state.db.is_open()) {
    // Null or empty for a database without a file; database_file then stays empty and
    // wait_for_write_turn returns at once.
    const char* file = sqlite3_db_filename(inner_->state.db.raw(), "main");
    if (file != nullptr) inner_->database_file = file;
  }
}

void SharedCore::wait_for_write_turn() const {
  if (inner_->database_file.empty()) return;
  db::wait_for_write_turn(inner_->database_file, inner_->write_turn_wait_millis);
}

bool SharedCore::is_poisoned() const {
  // The mutex is not recursive, so calling this inside with_lock on the same thread would
  // deadlock.
  std::lock_guard lock(inner_->mutex);
  return inner_->poisoned;
}

}  // namespace loomaris
