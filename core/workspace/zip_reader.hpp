// Reading ZIP archives of the narrow form the writer makes (and other tools
// make when kept to it): the local headers are walked from the first byte, and
// the central directory is only checked to start where the walk ended.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "workspace/archive_entry.hpp"

namespace loomaris::workspace {

// Bounds on what an archive may unpack to, so that a small file cannot ask for
// unbounded memory. The defaults admit any workspace the writer accepts.
struct ZipLimits {
  uint64_t max_entry_bytes = uint64_t{2} << 30;  // 2 GiB per member
  uint64_t max_total_bytes = uint64_t{4} << 30;  // 4 GiB for the whole archive
};

// The members in file order. Throws CoreError::validation "invalid archive: {}"
// with the reason for anything outside the form; nothing partial is returned.
std::vector<ArchiveEntry> open_zip_archive(std::string_view bytes, const ZipLimits& limits = {});

}  // namespace loomaris::workspace
