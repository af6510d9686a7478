// The small file helpers of a staged restore: the pending-restore marker, the
// staged file list, moving a file into place, and the current time as text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::workspace {

inline constexpr const char* kPendingRestoreDir = "pending-restore";
inline constexpr const char* kRestoreMarkerFileName = "marker.json";

// The parsed `pending-restore/marker.json` (any JSON value), or none when it is
// missing, unreadable or not JSON. Never throws.
std::optional<Json> read_pending_restore_marker(const std::filesystem::path& workspace);

// Appends every file below `folder` ("prefix/relative" with a prefix, else the
// relative path, "/" between parts) in listing order, depth first, each name
// as its bytes (a name that is not UTF-8 is kept as it is, so it still names
// its file). A link to a folder counts as a file. A folder or entry that
// cannot be read throws CoreError::io; what was appended before stays.
void list_files_recursive(const std::filesystem::path& folder, const std::string& prefix,
                          std::vector<std::string>& names);

// Moves one file (or a link, as a link) onto `destination`, creating its
// parent folders. The destination is replaced in one rename and never removed
// beforehand: when the source cannot be renamed there (another file system),
// it is copied to "{destination}.moving.part", which is put on the disk and
// renamed over the destination, and the source is removed only once that
// rename is on the disk too. Cut short at any moment, the source is whole or,
// once gone, the destination is. An existing folder at the destination is
// refused. Throws CoreError::io; on failure the destination is left as it was.
void move_file_replacing(const std::filesystem::path& source,
                         const std::filesystem::path& destination);

// The current UTC time as YYYY-MM-DDThh:mm:ssZ (a clock before 1970 counts as 0).
std::string now_iso8601();

}  // namespace loomaris::workspace
