// Whole files in and out of memory, for archives and the files they carry.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace loomaris::workspace {

// The whole file (links followed). A folder, FIFO, socket or device node is
// refused unopened. Throws CoreError::io naming the path.
std::string read_file_bytes(const std::filesystem::path& path);

// Writes the bytes to a temporary file beside `path` (owner-only, a link under
// its name refused) and renames it over `path`, so that a failed write never
// leaves a partial file under that name. Throws CoreError::io naming the path.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// The same, answering the system's error (none on success) instead of throwing.
std::error_code try_write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace loomaris::workspace
