// Putting a database in write-ahead-log mode while another program (the
// sqlite3 shell) holds its write lock: a file still in the rollback journal
// needs that lock for the change and waits for it as a write does, up to the
// busy timeout, then fails as busy; a file already in the mode needs no lock
// and never waits.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#include "db/sqlite.hpp"
#include "support/shell_write_lock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

TEST(WriteAheadLog, WaitsForAnotherProgramsWriteLockUpToTheBusyTimeout) {
  struct Case {
    const char* what;
    bool already_wal;
    std::optional<milliseconds> held_for;  // none: past the whole wait
    bool busy;
    milliseconds at_least, below;
  };
  const Case cases[] = {
      {"a new file, the lock let go after 0.5 s", false, milliseconds(500), false,
       milliseconds(400), milliseconds(3000)},
      {"a new file, the lock held past the wait", false, std::nullopt, true,
       milliseconds(db::kBusyTimeoutMillis), milliseconds(db::kBusyTimeoutMillis + 2000)},
      {"a file in the mode already", true, std::nullopt, false, milliseconds(0),
       milliseconds(1000)},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const auto file = dir.path() / "w.db";
    if (c.already_wal) {
      db::Connection first = db::Connection::open(file);
      db::use_write_ahead_log(first);
      first.exec("CREATE TABLE t (x)");
    }
    testing::ShellWriteLock lock(file);
    std::thread releaser;
    if (c.held_for) {
      releaser = std::thread([&lock, held = *c.held_for] {
        std::this_thread::sleep_for(held);
        lock.release();
      });
    }
    db::Connection db = db::Connection::open(file);
    const auto started = steady_clock::now();
    std::optional<CoreError> failure;
    try {
      db::use_write_ahead_log(db);
    } catch (const CoreError& e) {
      failure = e;
    }
    const auto took = steady_clock::now() - started;
    if (releaser.joinable()) releaser.join();
    lock.release();
    if (c.busy) {
      ASSERT_TRUE(failure) << c.what;
      EXPECT_EQ(failure->kind(), CoreErrorKind::Busy) << c.what;
      EXPECT_EQ(failure->display(),
                "the workspace is busy \u2014 another program is writing to it; try again")
          << c.what;
    } else {
      EXPECT_FALSE(failure) << c.what << ": " << failure->display();
      EXPECT_EQ(testing::run_command("sqlite3 " + testing::shell_quote(file.string()) +
                                     " 'PRAGMA journal_mode'"),
                "wal\n")
          << c.what;
    }
    EXPECT_GE(took, c.at_least) << c.what;
    EXPECT_LT(took, c.below) << c.what;
  }
}

}  // namespace
}  // namespace loomaris
