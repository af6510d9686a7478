// The start-up side of a staged restore: before the database is opened, a
// restore waiting in pending-restore/ is moved into place after a safety copy
// of the workspace is taken. A failure on the way puts back everything already
// moved, so the workspace stays as it was and the restore stays staged, and
// removes that try's safety copy: a restore that cannot go in never leaves a
// copy of the workspace behind at every start. What an apply does is written
// down before it is done, so that a start after a kill part way either
// completes it (the database, moved last, was in) or undoes it and applies
// the restore afresh: the workspace is then the old one or the restored one,
// whole, never a mix. A start that cannot put the workspace back opens
// nothing: a database opened then would be a new, empty one where the old
// one is to go back.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace loomaris::workspace {

// Applies a waiting restore and returns its console line ("Loomaris: staged
// restore applied: {...}" or "Loomaris: staged restore NOT applied (...); ..."),
// or none when nothing is staged; a staging folder without its marker (the
// leftover of an apply or a cancel cut short) is then removed. An apply cut
// short after its last move is completed and answers the applied line. Runs
// only while the program holds the workspace alone. Throws CoreError::io,
// saying why and where the workspace as it was is, when the files an apply
// moved could not all be put back (or its record cannot be read): the
// workspace must then not be opened, and a later start goes on with it.
std::optional<std::string> apply_staged_restore(const std::filesystem::path& workspace);

}  // namespace loomaris::workspace
