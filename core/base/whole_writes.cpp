/*
 * Loops until the system has taken the whole buffer, since one write may accept only part of it.
 */
#include "base/whole_writes.hpp"

#include <unistd.h>

#include <cerrno>

namespace loomaris {

int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t w = ::write(fd, bytes.data(), bytes.size());
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    bytes.remove_prefix(static_cast<size_t>(w));
  }
  return 0;
}

int write_all_and_close(int fd, std::string_view bytes) {
  // Keeps the write's errno, which the close could overwrite.
  if (const int err = write_all(fd, bytes)) {
    ::close(fd);
    return err;
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace loomaris
