// Whole files in and out of memory, for archives and the files they carry,
// and files read a piece at a time where they may be large.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace loomaris::workspace {

// The whole file (links followed). A folder, FIFO, socket or device node is
// refused unopened. Throws CoreError::io naming the path.
std::string read_file_bytes(const std::filesystem::path& path);

// A regular file open for reading at any offset, from several threads at once.
class ReadOnlyFile {
 public:
  // Opens the file (links followed); a folder, FIFO, socket or device node is
  // refused unopened. Throws CoreError::io naming the path.
  explicit ReadOnlyFile(const std::filesystem::path& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // The size when it was opened.
  uint64_t size() const { return size_; }
  const std::filesystem::path& path() const { return path_; }

  // Fills `out` with the `length` bytes at `offset`; throws CoreError::io
  // when the file cannot be read or ends before them (it shrank).
  void read_exactly(uint64_t offset, size_t length, char* out) const;

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

// Writes every byte to the open descriptor (again after an interruption);
// a failure throws CoreError::io naming `path`.
void write_all(int fd, std::string_view bytes, const std::filesystem::path& path);

// Waits until the file's bytes are on the disk (links not followed); a
// failure throws CoreError::io naming the path.
void sync_file_to_disk(const std::filesystem::path& path);

// Waits until everything written on the file system that holds `path` is on
// the disk (syncfs); a failure throws CoreError::io naming the path.
void sync_file_system_of(const std::filesystem::path& path);

// A new file written front to back: owner-only, never through a link, never
// over an existing name. Every failure throws CoreError::io naming the path;
// a file not closed on purpose is removed.
class NewFile {
 public:
  explicit NewFile(const std::filesystem::path& path);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void append(std::string_view bytes);
  void close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Writes the bytes to a temporary file beside `path` (owner-only, a link under
// its name refused) and renames it over `path`, so that a failed write never
// leaves a partial file under that name. Throws CoreError::io naming the path.
void write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

// The same, answering the system's error (none on success) instead of throwing.
std::error_code try_write_file_replacing(const std::filesystem::path& path, std::string_view bytes);

}  // namespace loomaris::workspace
