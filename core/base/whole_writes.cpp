#include "base/whole_writes.hpp"

#include <unistd.h>

#include <cerrno>

namespace loomaris {

int write_all_and_close(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) {
      int err = errno;
      ::close(fd);
      return err;
    }
    done += static_cast<size_t>(w);
  }
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace loomaris
