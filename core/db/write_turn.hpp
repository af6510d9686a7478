// Waiting for another program's write lock without holding anything of ours.
// A change that meets another program's writer waits for it (up to
// kBusyTimeoutMillis); done on the program's own connection, that wait would
// happen under the core lock, and every read of this program would queue
// behind it. The wait is done first, on a connection of its own.
#pragma once

#include <filesystem>

namespace loomaris::db {

// Returns once no other connection holds the database file's write lock at
// this moment, waiting up to `wait_millis` for it; takes nothing and
// leaves nothing held. Throws CoreError::busy when the lock is still held
// then, and a CoreError of the store when the file cannot be opened.
void wait_for_write_turn(const std::filesystem::path& database_file, int wait_millis);

}  // namespace loomaris::db
