// The temporary files and folders that the workspace's long writes keep in
// the backups folder while they run: a backup's database copy and archive,
// the deflated form of a large member waiting for its sizes to be written, the
// folder of links that holds the files a backup's rows name, a restore being unpacked and the
// waiting one it replaces. Each kind has a name of its own, so what a killed run left behind (a
// database copy holds every user's password hash) is known and removed at the next start or the
// next backup.
//
// Several programs may have the workspace open and back up or stage a
// restore at the same moment, so each temporary carries its program's name
// (frame::ProgramHold::name), and a program removes only its own and those of
// programs that no longer run.
#pragma once

#include <filesystem>
#include <string_view>

namespace loomaris::workspace {

enum class TemporaryKind {
  DatabaseCopy,
  PartialArchive,
  SpilledMember,
  PinnedFiles,
  IncomingRestore,
  ReplacedRestore
};

// A fresh name of that kind in `folder` for the program `program`: the
// program's name and the clock in nanoseconds make it unique.
std::filesystem::path temporary_path(const std::filesystem::path& folder, TemporaryKind kind,
                                     std::string_view program);

// Removes from the workspace's backups folder every temporary of any kind
// that belongs to `program` or to a program that no longer runs (a name
// without a running program's name counts as such); links are removed as
// links. Failures are ignored: a leftover that cannot be removed now is tried
// again next time.
void remove_dead_temporaries(const std::filesystem::path& workspace, std::string_view program);

}  // namespace loomaris::workspace
