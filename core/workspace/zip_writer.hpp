// Writing ZIP archives in the narrow form our backups and support bundles use:
// stored or deflated members, sizes in the local headers, UTF-8 names, no ZIP64,
// no comment, the central directory right after the last member.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/archive_entry.hpp"

namespace loomaris::workspace {

struct DosDateTime {
  uint16_t date = 0;
  uint16_t time = 0;
};

// The DOS date and time of a UTC instant. Before 1980 (or negative) gives
// 1980-01-01 00:00:00; after 2107, which the date field cannot hold, gives the
// last instant it can (2107-12-31 23:59:58).
DosDateTime dos_date_time(int64_t unix_secs);

// The bytes of a complete archive holding the entries in order, every entry
// stamped with the same instant. Throws CoreError::io when the entries do not
// fit the format (65,535 entries, 4 GiB) or a member is larger than the reader
// would unpack, rather than writing an archive that cannot be read back.
std::string write_zip_archive(const std::vector<ArchiveEntry>& entries, int64_t unix_secs);

}  // namespace loomaris::workspace
