// The one record of the running workspace that every request handler works on,
// and the single lock through which every thread reaches it.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include "db/area_schema.hpp"
#include "db/sqlite.hpp"

// The areas that own these are above the frame: the state only holds them.
namespace loomaris::ai {
class ModelLibrary;
}
namespace loomaris::service {
class ServiceTransport;
}
namespace loomaris::frame {
class ProgramHold;
}

namespace loomaris {

struct CoreState {
  std::optional<std::filesystem::path> workspace_dir;
  db::Connection db;
  std::shared_ptr<ai::ModelLibrary> models;
  std::shared_ptr<service::ServiceTransport> service;
  // This program's hold on the workspace folder (none for a core opened on a
  // database alone, as tests do).
  std::shared_ptr<frame::ProgramHold> program;
  // The areas' tables the workspace was opened with (api::schema_areas): a
  // staged restore builds its database with them. None for a core opened on
  // a database alone.
  std::span<const db::AreaSchema> schema;
};

// The workspace folder; an internal fault when this core has none (a build or
// a test that opened no workspace).
const std::filesystem::path& require_workspace_dir(const CoreState& core);

// Takes over the open connection; no workspace folder, model library or
// transport yet (opening a workspace gives it its model library).
CoreState new_core_state(db::Connection db);

// Thrown by SharedCore::with_lock once a holder failed under the lock.
class PoisonedLock : public std::runtime_error {
 public:
  PoisonedLock() : std::runtime_error("core state lock poisoned") {}
};

// The one rule of the poisoned mark: a CoreError is a failure the core
// answered (its transaction rolled back, its reply worded), so the state is
// sound; anything else left a holder half-way through, and the state can no
// longer be trusted.
bool failure_poisons_lock(const std::exception_ptr& failure);

// A shared handle to the one mutex that guards the CoreState. A holder that
// leaves with a failure that poisons the lock marks it for the rest of the run.
class SharedCore {
 public:
  explicit SharedCore(CoreState state);

  template <typename F>
  auto with_lock(F&& fn) -> decltype(fn(std::declval<CoreState&>())) {
    std::lock_guard lock(inner_->mutex);
    if (inner_->poisoned) throw PoisonedLock();
    try {
      return fn(inner_->state);
    } catch (...) {
      if (failure_poisons_lock(std::current_exception())) inner_->poisoned = true;
      throw;
    }
  }

  // with_lock, and `fn` inside one write transaction (db::in_write_transaction):
  // for a step that reads what decides its write, which another program may
  // be writing meanwhile.
  template <typename F>
  auto with_write_transaction(F&& fn) -> decltype(fn(std::declval<CoreState&>())) {
    wait_for_write_turn();
    return with_lock([&](CoreState& state) -> decltype(fn(std::declval<CoreState&>())) {
      return db::in_write_transaction(state.db, [&] { return fn(state); });
    });
  }

  // Waits, without the lock, while another program holds the database's
  // write lock (db::wait_for_write_turn), so that a change about to be made
  // under the lock does not keep this program's reads waiting with it. Throws
  // CoreError::busy when the lock is still held after the busy wait; returns
  // at once for a database in memory.
  void wait_for_write_turn() const;
  // How long wait_for_write_turn waits: kBusyTimeoutMillis unless set (a test
  // that shortens its connection's busy wait shortens this one with it).
  void set_write_turn_wait(int millis) { inner_->write_turn_wait_millis = millis; }

  bool is_poisoned() const;

 private:
  struct Inner {
    std::mutex mutex;
    bool poisoned = false;
    CoreState state;
    // The database's file, fixed for the life of the program (empty in memory).
    std::filesystem::path database_file;
    int write_turn_wait_millis = db::kBusyTimeoutMillis;
  };
  std::shared_ptr<Inner> inner_;
};

}  // namespace loomaris
