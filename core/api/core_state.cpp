/*
 * Assembles the core state around an open database and a new model library, and holds it in a
 * shared block with its mutex and poison flag.
 */
#include "api/core_state.hpp"

namespace loomaris::api {

CoreState new_core_state(db::Connection db) {
  CoreState state;
  state.db = std::move(db);
  state.models = std::make_shared<ai::ModelLibrary>();
  return state;
}

SharedCore::SharedCore(CoreState state) : inner_(std::make_shared<Inner>()) {
  inner_->state = std::move(state);
}

bool SharedCore::is_poisoned() const {
  std::lock_guard lock(inner_->mutex);
  return inner_->poisoned;
}

}  // namespace loomaris::api
