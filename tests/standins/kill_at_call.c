/* A stand-in for a kill -9 at a chosen moment, loaded into a program with
 * LD_PRELOAD: it counts the program's calls that change a file (a rename, a
 * removal, a folder made, a link, a file opened for writing, a write or a
 * copy into a regular file, a sync to the disk) and, with KILL_AT_CALL=N,
 * kills the program with SIGKILL just before its N-th such call. With
 * CALL_COUNT_FILE=PATH the number of calls made is written there when the
 * program exits, so that a test knows how many moments there are to kill
 * at. With RENAME_EXDEV_UNDER=NAME a rename from or to a path in the folder
 * "/NAME/", the other path not in it, fails with EXDEV, as between two file
 * systems. With FAIL_AT_CALL=N and FAIL_ERRNO=E the N-th such call fails with
 * the error E (a full disk, an I/O error) and changes nothing, the calls
 * after it running as they would. With CALL_LOG_FILE=PATH each such call is
 * written there as it is made, one a line: its number, its name and the path
 * it names ("-" for a call on an open file), so that a test can tell which
 * moment is which. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_long calls;
static long kill_at = -1;
static long fail_at = -1;
static int fail_errno = 0;
static int log_fd = -1;
static char exdev_folder[256];

__attribute__((constructor)) static void read_settings(void) {
  const char* at = getenv("KILL_AT_CALL");
  if (at && *at) kill_at = atol(at);
  const char* fail = getenv("FAIL_AT_CALL");
  const char* error = getenv("FAIL_ERRNO");
  if (fail && *fail && error && *error) {
    fail_at = atol(fail);
    fail_errno = atoi(error);
  }
  const char* under = getenv("RENAME_EXDEV_UNDER");
  if (under && *under) snprintf(exdev_folder, sizeof exdev_folder, "/%s/", under);
  /* Opened and written by system calls, so that the log is no call of its own. */
  const char* log = getenv("CALL_LOG_FILE");
  if (log && *log) {
    log_fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  }
}

__attribute__((destructor)) static void write_count(void) {
  const char* path = getenv("CALL_COUNT_FILE");
  if (!path || !*path) return;
  FILE* out = fopen(path, "w");
  if (!out) return;
  fprintf(out, "%ld\n", atomic_load(&calls));
  fclose(out);
}

/* Counts a call that changes a file, `path` the one it names (none for an
 * open file). Answers 1, with errno set, when the call is to fail. */
static int changing_call_on(const char* name, const char* path) {
  const long n = atomic_fetch_add(&calls, 1) + 1;
  if (log_fd >= 0) {
    char line[4352];
    const int length = snprintf(line, sizeof line, "%ld %s %s\n", n, name, path ? path : "-");
    if (length > 0)
      syscall(SYS_write, log_fd, line,
              (size_t)length < sizeof line ? (size_t)length : sizeof line - 1);
  }
  if (n == kill_at) raise(SIGKILL);
  if (n == fail_at) {
    errno = fail_errno;
    return 1;
  }
  return 0;
}

static int is_regular_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

static int opens_for_change(int flags) {
  return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

/* Whether a rename between these paths is to fail as across file systems:
 * one of them lies in the folder, the other not. */
static int crosses(const char* from, const char* to) {
  if (!exdev_folder[0]) return 0;
  if (!strstr(from, exdev_folder) != !strstr(to, exdev_folder)) {
    errno = EXDEV;
    return 1;
  }
  return 0;
}

/* The call, counted first: killed before it, or failed without it. */
#define CHANGE(path, call)                           \
  do {                                               \
    if (changing_call_on(__func__, path)) return -1; \
    return call;                                     \
  } while (0)

int rename(const char* from, const char* to) {
  if (changing_call_on(__func__, from) || crosses(from, to)) return -1;
  return REAL(rename)(from, to);
}
int renameat(int fd_from, const char* from, int fd_to, const char* to) {
  if (changing_call_on(__func__, from) || crosses(from, to)) return -1;
  return REAL(renameat)(fd_from, from, fd_to, to);
}
int renameat2(int fd_from, const char* from, int fd_to, const char* to, unsigned flags) {
  if (changing_call_on(__func__, from) || crosses(from, to)) return -1;
  return REAL(renameat2)(fd_from, from, fd_to, to, flags);
}
int unlink(const char* path) {
  CHANGE(path, REAL(unlink)(path));
}
int unlinkat(int fd, const char* path, int flags) {
  CHANGE(path, REAL(unlinkat)(fd, path, flags));
}
int rmdir(const char* path) {
  CHANGE(path, REAL(rmdir)(path));
}
int remove(const char* path) {
  CHANGE(path, REAL(remove)(path));
}
int mkdir(const char* path, mode_t mode) {
  CHANGE(path, REAL(mkdir)(path, mode));
}
int mkdirat(int fd, const char* path, mode_t mode) {
  CHANGE(path, REAL(mkdirat)(fd, path, mode));
}
int link(const char* from, const char* to) {
  CHANGE(to, REAL(link)(from, to));
}
int linkat(int fd_from, const char* from, int fd_to, const char* to, int flags) {
  CHANGE(to, REAL(linkat)(fd_from, from, fd_to, to, flags));
}
int symlink(const char* target, const char* path) {
  CHANGE(path, REAL(symlink)(target, path));
}
int truncate(const char* path, off_t length) {
  CHANGE(path, REAL(truncate)(path, length));
}
int ftruncate(int fd, off_t length) {
  CHANGE(NULL, REAL(ftruncate)(fd, length));
}
int ftruncate64(int fd, off64_t length) {
  CHANGE(NULL, REAL(ftruncate64)(fd, length));
}

#define OPEN_LIKE(name, ...)                                                  \
  int mode = 0;                                                               \
  if (flags & (O_CREAT | __O_TMPFILE)) {                                      \
    va_list args;                                                             \
    va_start(args, flags);                                                    \
    mode = va_arg(args, int);                                                 \
    va_end(args);                                                             \
  }                                                                           \
  if (opens_for_change(flags) && changing_call_on(__func__, path)) return -1; \
  return REAL(name)(__VA_ARGS__, flags, mode)

int open(const char* path, int flags, ...) {
  OPEN_LIKE(open, path);
}
int open64(const char* path, int flags, ...) {
  OPEN_LIKE(open64, path);
}
int openat(int fd, const char* path, int flags, ...) {
  OPEN_LIKE(openat, fd, path);
}
int openat64(int fd, const char* path, int flags, ...) {
  OPEN_LIKE(openat64, fd, path);
}
int creat(const char* path, mode_t mode) {
  CHANGE(path, REAL(creat)(path, mode));
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (is_regular_fd(fd) && changing_call_on(__func__, NULL)) return -1;
  return REAL(write)(fd, bytes, count);
}
ssize_t writev(int fd, const struct iovec* parts, int count) {
  if (is_regular_fd(fd) && changing_call_on(__func__, NULL)) return -1;
  return REAL(writev)(fd, parts, count);
}
ssize_t pwrite(int fd, const void* bytes, size_t count, off_t at) {
  CHANGE(NULL, REAL(pwrite)(fd, bytes, count, at));
}
ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t at) {
  CHANGE(NULL, REAL(pwrite64)(fd, bytes, count, at));
}
ssize_t sendfile(int to, int from, off_t* at, size_t count) {
  CHANGE(NULL, REAL(sendfile)(to, from, at, count));
}
int fsync(int fd) {
  CHANGE(NULL, REAL(fsync)(fd));
}
int fdatasync(int fd) {
  CHANGE(NULL, REAL(fdatasync)(fd));
}
int syncfs(int fd) {
  CHANGE(NULL, REAL(syncfs)(fd));
}
/* It cannot fail: counted, never failed. */
void sync(void) {
  (void)changing_call_on(__func__, NULL);
  REAL(sync)();
}
ssize_t copy_file_range(int from, off64_t* from_at, int to, off64_t* to_at, size_t count,
                        unsigned flags) {
  CHANGE(NULL, REAL(copy_file_range)(from, from_at, to, to_at, count, flags));
}
