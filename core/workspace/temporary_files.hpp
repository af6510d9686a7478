// The temporary files and folders that the workspace's long writes keep in
// the backups folder while they run: a backup's database copy and archive,
// the deflated form of a large member waiting for its sizes to be written, a
// restore being unpacked and the waiting one it replaces. Each kind has a
// name of its own, so what a killed run left behind (a database copy holds
// every user's password hash) is known and removed at the next start or the
// next backup.
#pragma once

#include <filesystem>

namespace loomaris::workspace {

enum class TemporaryKind {
  DatabaseCopy,
  PartialArchive,
  SpilledMember,
  IncomingRestore,
  ReplacedRestore
};

// A fresh name of that kind in `folder` (the clock in nanoseconds makes it
// unique within the one process that writes a workspace).
std::filesystem::path temporary_path(const std::filesystem::path& folder, TemporaryKind kind);

// Removes every temporary file or folder of any kind from the workspace's
// backups folder; links are removed as links. Failures are ignored: a
// leftover that cannot be removed now is tried again next time.
void remove_dead_temporaries(const std::filesystem::path& workspace);

}  // namespace loomaris::workspace
