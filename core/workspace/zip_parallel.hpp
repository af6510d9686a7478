// Writing a large archive on a few threads: members are read and deflated by
// workers, a large file in independent blocks (zip_deflate.hpp), while the
// calling thread writes the finished ones in their order, so the archive's
// bytes are exactly those of the one-thread writer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "workspace/zip_writer.hpp"

namespace loomaris::workspace {

// One member to come: its name and what produces its bytes. `load` is called
// once, on a worker thread, and may throw CoreError; without it the member is
// the content of `file`, read a block at a time (links followed; a folder,
// FIFO or device refused unopened), never whole.
struct ZipSource {
  std::string name;
  std::function<std::string()> load;
  std::filesystem::path file;
};

// The deflate threads for a large archive: the hardware's threads, at least 1
// and at most 8.
unsigned zip_thread_count();

// Writes the archive of `sources`, in their order, through `sink` (called on
// the calling thread only). With more than one thread, that many workers load
// members and deflate blocks, at most 2 × threads members and 8 × threads
// blocks of them loaded or waiting to be written at any time, so memory
// stays bounded whatever the number and the size of the members. A member's deflated form waits in
// memory until it is whole (its sizes go before it); past a few MiB it waits in a temporary file in
// `spill_folder` instead, when one is given. The bytes equal write_zip_archive's over the same
// members. A file that shrinks while it is read fails the archive. Throws the error of the first
// failing member in archive order, or the sink's; every worker has stopped when it returns or
// throws. A spilled member's file carries the name of `spill_program` (temporary_files.hpp).
void write_zip_archive_parallel(std::vector<ZipSource> sources, int64_t unix_secs,
                                const ZipSink& sink, unsigned threads,
                                const std::filesystem::path& spill_folder = {},
                                std::string_view spill_program = {});

}  // namespace loomaris::workspace
