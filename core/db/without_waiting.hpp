// A read that never waits for another program's write lock. Another program
// may hold the workspace's write lock for as long as its transaction lasts (a
// request of its own, the sqlite3 shell); a reader in write-ahead-log mode
// never needs that lock, but a read that also keeps something (a cache, a
// backfill) would wait kBusyTimeoutMillis for it and then fail as busy.
#pragma once

#include <optional>
#include <type_traits>

#include "db/sqlite.hpp"

namespace loomaris::db {

// While it lives, a statement of the connection that needs a lock held
// elsewhere fails at once with CoreError::busy instead of waiting for it.
class BusyWaitOff {
 public:
  explicit BusyWaitOff(Connection& db);
  ~BusyWaitOff();
  BusyWaitOff(const BusyWaitOff&) = delete;
  BusyWaitOff& operator=(const BusyWaitOff&) = delete;

 private:
  Connection& db_;
};

// Runs `step` (a function of no arguments) inside one deferred transaction
// with the busy wait off, and commits when it returns. Its reads see one
// snapshot and never wait. Its first write takes the write lock only when it
// is free at that moment and no other program has committed since the step
// began reading, so what the step read still holds when it writes; otherwise
// that write fails at once with CoreError::busy, and everything the step
// wrote is rolled back with the failure. The step may catch that failure of
// a write it can do without (inside a Transaction of its own, which undoes
// its part) and go on reading.
template <typename Step>
auto without_waiting(Connection& db, Step&& step) -> std::invoke_result_t<Step&> {
  BusyWaitOff off(db);
  Transaction tx(db, TransactionStart::Deferred);
  if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
    step();
    tx.commit();
  } else {
    auto result = step();
    tx.commit();
    return result;
  }
}

// without_waiting for a step with a result, answering none in place of the
// busy failure.
template <typename Step>
auto try_without_waiting(Connection& db, Step&& step)
    -> std::optional<std::invoke_result_t<Step&>> {
  try {
    return without_waiting(db, step);
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Busy) throw;
  }
  return std::nullopt;
}

// Runs `write` (a function of no arguments) in a transaction of its own,
// nested in the caller's, for a write a read can do without (a cache, a
// backfill, a take-over worked out for the reply): inside without_waiting it
// is kept only when the write lock is free now, and while another program
// holds it everything `write` did is undone and left for a later request to
// keep. Returns whether it was kept; any other failure goes on.
template <typename Write>
bool keep_if_free(Connection& db, Write&& write) {
  try {
    Transaction keep(db);
    write();
    keep.commit();
    return true;
  } catch (const CoreError& e) {
    if (e.kind() != CoreErrorKind::Busy) throw;
  }
  return false;
}

// try_without_waiting for a read whose writes are all left for later but
// one it cannot answer without (a pack's first working version): when that
// write meets another program's lock, the step runs again in a write
// transaction that waits its turn like any change.
template <typename Step>
auto without_waiting_or_in_turn(Connection& db, Step&& step) -> std::invoke_result_t<Step&> {
  if (auto result = try_without_waiting(db, step)) return std::move(*result);
  Transaction tx(db);
  auto result = step();
  tx.commit();
  return result;
}

}  // namespace loomaris::db
