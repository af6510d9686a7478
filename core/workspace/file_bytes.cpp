/*
 * Reads and writes files through POSIX calls and turns their failures into CoreError::io with the
 * path, except in try_write_file_replacing, which answers the error code. The readers check the
 * kind of file before opening it. The writers create a new owner-only file and remove it again if
 * the work fails, either under its final name (NewFile) or under a temporary one that is renamed
 * at the end. Code that saves errno does so before any cleanup call that could change it.
 */
#include "workspace/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fstream>
#include <iterator>
#include <system_error>

#include "base/core_error.hpp"
#include "base/whole_writes.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

// Refuses what is not a regular file before it is opened: opening a FIFO
// waits for a writer, and a device may never end.
void check_readable_kind(const fs::path& path) {
  // The error is left unused: a missing or unreachable path passes, and the open that follows
  // reports the reason.
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) {
    throw CoreError::io("cannot read " + path.string() + ": " +
                        std::make_error_code(std::errc::is_a_directory).message());
  }
  if (fs::exists(st) && !fs::is_regular_file(st)) {
    throw CoreError::io("cannot read " + path.string() + ": not a regular file");
  }
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const fs::path& path) : path_(path) {
  check_readable_kind(path);
  // Without blocking, in case a FIFO took the file's place since the check.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) {
    throw CoreError::io("cannot read " + path.string() + ": " +
                        std::error_code(errno, std::generic_category()).message());
  }
  struct stat st {};
  // Asks the open descriptor, not the path, so the answer is about the very file that will be
  // read. The descriptor is closed here because a constructor that throws runs no destructor.
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw CoreError::io("cannot read " + path.string() + ": not a regular file");
  }
  size_ = static_cast<uint64_t>(st.st_size);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (fd_ >= 0) ::close(fd_);
}

void ReadOnlyFile::read_exactly(uint64_t offset, size_t length, char* out) const {
  size_t done = 0;
  while (done < length) {
    // pread carries its own offset and leaves the descriptor's position alone, which lets threads
    // share the object. A short read is continued: after 6 of 10 bytes, the next call asks for 4
    // at offset + 6.
    const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw CoreError::io("cannot read " + path_.string() + ": " +
                          std::error_code(errno, std::generic_category()).message());
    }
    if (n == 0) throw CoreError::io("cannot read " + path_.string() + ": it shrank while read");
    done += static_cast<size_t>(n);
  }
}

namespace {

[[noreturn]] void throw_write_error(const fs::path& path, int err) {
  throw CoreError::io("cannot write " + path.string() + ": " +
                      std::error_code(err, std::generic_category()).message());
}

}  // namespace

NewFile::NewFile(const fs::path& path) : path_(path) {
  // O_EXCL makes an existing name an error. The throw then skips the destructor, so the file that
  // already had the name is not unlinked.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ < 0) throw_write_error(path_, errno);
}

NewFile::~NewFile() {
  // close() has set -1, which is what keeps a finished file; any other way out, such as an
  // exception after a failed append, removes it.
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlink(path_.c_str());
}

void write_all(int fd, std::string_view bytes, const fs::path& path) {
  // The qualified name picks the two-argument function of the outer namespace, which answers an
  // errno value, 0 for success.
  if (const int err = loomaris::write_all(fd, bytes)) throw_write_error(path, err);
}

void NewFile::append(std::string_view bytes) {
  write_all(fd_, bytes, path_);
}

void NewFile::close() {
  const int fd = fd_;
  // Cleared before closing, so the destructor neither closes the number again nor deletes the
  // file. Call close() once: a second call would close -1, fail and unlink the finished file.
  fd_ = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(path_.c_str());
    throw_write_error(path_, err);
  }
}

std::string read_file_bytes(const fs::path& path) {
  check_readable_kind(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CoreError::io("cannot read " + path.string() + ": " +
                        std::error_code(errno, std::generic_category()).message());
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw CoreError::io("cannot read " + path.string());
  return bytes;
}

std::error_code try_write_file_replacing(const fs::path& path, std::string_view bytes) {
  // Beside the target, so the rename stays within one folder; "a.txt" is written as
  // "a.txt.writing.part", and the workspace walk skips names ending in ".part".
  fs::path temp = path;
  temp += ".writing.part";
  auto failed = [&temp](int err) {
    ::unlink(temp.c_str());
    return std::error_code(err, std::generic_category());
  };
  // A leftover under the temporary name, or a link planted there, is removed
  // first: the file is always a new one of this process.
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::error_code(errno, std::generic_category());
  if (int err = write_all_and_close(fd, bytes)) return failed(err);
  // The old file keeps its name and content until this step replaces it. errno is read as the
  // argument, before the lambda's unlink can change it.
  if (::rename(temp.c_str(), path.c_str()) != 0) return failed(errno);
  return {};
}

void write_file_replacing(const fs::path& path, std::string_view bytes) {
  if (std::error_code ec = try_write_file_replacing(path, bytes)) {
    throw CoreError::io("cannot write " + path.string() + ": " + ec.message());
  }
}

namespace {

// Opens `path` with `flags` and runs `sync` on it; a failure throws
// CoreError::io naming the path.
void sync_opened(const fs::path& path, int flags, int (*sync)(int)) {
  const int fd = ::open(path.c_str(), flags | O_RDONLY | O_CLOEXEC);
  // When the open fails `sync` is not run, so errno still belongs to the open.
  if (fd < 0 || sync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    throw CoreError::io("cannot write " + path.string() + ": " +
                        std::error_code(error, std::generic_category()).message());
  }
  ::close(fd);
}

}  // namespace

void sync_file_to_disk(const fs::path& path) {
  sync_opened(path, O_NOFOLLOW, ::fsync);
}

void sync_file_system_of(const fs::path& path) {
  // O_DIRECTORY means `path` must be a folder; a plain file fails here.
  sync_opened(path, O_DIRECTORY, ::syncfs);
}

}  // namespace loomaris::workspace
