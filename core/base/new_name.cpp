#include "base/new_name.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace loomaris {

namespace {

int system_rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE);
}

int system_hard_link(int from_dir, const char* from, int to_dir, const char* to) {
  return ::linkat(from_dir, from, to_dir, to, 0);
}

// The answers of a file system (or kernel) without the rename flag, rather
// than of a rename that failed.
bool lacks_no_replace(int err) {
  return err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

// The same for hard links (EPERM where the file system does not make them).
bool lacks_hard_links(int err) {
  return lacks_no_replace(err) || err == EPERM || err == EMLINK;
}

// Makes `to` exclusively, then renames the file over it: another program
// making the same name meanwhile finds it taken, as with the other ways.
int rename_over_own_name(int from_dir, const char* from, int to_dir, const char* to) {
  const int made = ::openat(to_dir, to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0) return errno;
  ::close(made);
  if (::renameat(from_dir, from, to_dir, to) == 0) return 0;
  const int err = errno;
  ::unlinkat(to_dir, to, 0);
  return err;
}

}  // namespace

const NewNameSteps& system_new_name_steps() {
  static const NewNameSteps steps{system_rename_no_replace, system_hard_link};
  return steps;
}

int rename_to_new_name(int from_dir, const char* from, int to_dir, const char* to,
                       const NewNameSteps& steps) {
  if (steps.rename_no_replace(from_dir, from, to_dir, to) == 0) return 0;
  if (!lacks_no_replace(errno)) return errno;
  if (steps.hard_link(from_dir, from, to_dir, to) == 0) {
    ::unlinkat(from_dir, from, 0);
    return 0;
  }
  if (!lacks_hard_links(errno)) return errno;
  return rename_over_own_name(from_dir, from, to_dir, to);
}

}  // namespace loomaris
