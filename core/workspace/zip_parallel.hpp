// Writing a large archive on a few threads: the members are read and deflated
// by workers while the calling thread writes the finished ones in their order,
// so the archive's bytes are exactly those of the one-thread writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "workspace/zip_writer.hpp"

namespace loomaris::workspace {

// One member to come: its name and what produces its bytes. `load` is called
// once, on a worker thread; it may throw CoreError.
struct ZipSource {
  std::string name;
  std::function<std::string()> load;
};

// The deflate threads for a large archive: the hardware's threads, at least 1
// and at most 8.
unsigned zip_thread_count();

// Writes the archive of `sources`, in their order, through `sink` (called on
// the calling thread only). With more than one thread, that many workers load
// and deflate members, at most 2 × threads of them loaded or waiting to be
// written at any time, so memory stays bounded whatever the number of members.
// The bytes equal write_zip_archive's over the loaded members. Throws the
// error of the first failing member in archive order, or the sink's; every
// worker has stopped when it returns or throws.
void write_zip_archive_parallel(std::vector<ZipSource> sources, int64_t unix_secs,
                                const ZipSink& sink, unsigned threads);

}  // namespace loomaris::workspace
