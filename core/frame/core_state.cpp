#include "frame/core_state.hpp"

#include "base/core_error.hpp"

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
}

bool SharedCore::is_poisoned() const {
  std::lock_guard lock(inner_->mutex);
  return inner_->poisoned;
}

}  // namespace loomaris
