// A test's own clock for everything that asks SQLite for 'now'.
//
// The areas take the time from the database (datetime('now'), db_now_iso8601),
// so a test that needs a known day fixes SQLite's clock: while a FixedClock
// lives, every connection of this process reads the time it holds. It wraps
// the default VFS and answers only its clock calls; files go through the real
// one unchanged.
#pragma once

#include <string_view>

namespace loomaris::test {

class FixedClock {
 public:
  // `utc` is "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ss" (a trailing "Z" allowed).
  explicit FixedClock(std::string_view utc);
  ~FixedClock();
  FixedClock(const FixedClock&) = delete;
  FixedClock& operator=(const FixedClock&) = delete;

  // Moves the clock; later statements see the new time.
  void set(std::string_view utc);
};

}  // namespace loomaris::test
