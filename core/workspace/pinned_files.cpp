#include "workspace/pinned_files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "base/core_error.hpp"
#include "base/part_file.hpp"
#include "base/sha256_stream.hpp"
#include "text/number_text.hpp"
#include "workspace/temporary_files.hpp"

namespace loomaris::workspace {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_io(const std::string& what, const fs::path& p, int err) {
  throw CoreError::io(what + " " + p.string() + ": " + std::strerror(err));
}

// Closes a descriptor whatever the way out.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int f) : fd(f) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Whether `name` in the folder is a regular file, not a link; its size then.
std::optional<off_t> regular_file_size(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return st.st_size;
}

// The SHA-256 of the file `name` of the folder; none when it cannot be read.
std::optional<std::string> sha256_of(int folder, const std::string& name) {
  Descriptor in(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return std::nullopt;
  Sha256Stream digest;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    digest.update(std::string_view(buffer, static_cast<size_t>(got)));
  }
  return digest.hex();
}

// Whether a link's failure means the file system makes none here (or none
// across the two folders), so a copy must stand in for it.
bool lacks_hard_link(int err) {
  return err == EXDEV || err == EPERM || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP;
}

// Copies the file `name` of `from` to the new file `to` of `into`. False
// when the file is gone; throws CoreError::io on any other failure.
bool copy_file_into(int from, const std::string& name, int into, const std::string& to,
                    const fs::path& shown) {
  Descriptor in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) {
    if (errno == ENOENT) return false;
    throw_io("cannot read", shown, errno);
  }
  Descriptor out(
      ::openat(into, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.fd < 0) throw_io("cannot pin", shown, errno);
  char buffer[1 << 16];
  for (;;) {
    ssize_t got = ::read(in.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw_io("cannot read", shown, errno);
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = ::write(out.fd, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) throw_io("cannot pin", shown, errno);
      done += put;
    }
  }
}

}  // namespace

// A folder of the workspace a row names files in, opened beneath the
// workspace folder without following a link, and the parts waiting in it by
// the names they are to take.
struct PinnedFiles::Folder {
  int fd = -1;
  std::map<std::string, std::vector<std::string>> parts;
  ~Folder() {
    if (fd >= 0) ::close(fd);
  }
};

PinnedFiles::PinnedFiles(const fs::path& backups_dir, std::string_view program)
    : path_(temporary_path(backups_dir, TemporaryKind::PinnedFiles, program)) {
  if (::mkdir(path_.c_str(), 0700) != 0) throw_io("cannot write", path_, errno);
  fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) {
    const int err = errno;
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    throw_io("cannot write", path_, err);
  }
}

PinnedFiles::~PinnedFiles() {
  folders_.clear();
  if (shard_fd_ >= 0) ::close(shard_fd_);
  if (fd_ >= 0) ::close(fd_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

namespace {

// Links per folder: a file system searches a large folder's entries one by
// one as each is added, so tens of thousands in one would slow every link.
constexpr size_t kLinksPerShard = 1024;

}  // namespace

int PinnedFiles::shard_for(size_t index) {
  const std::string name = text::uint_to_text(index / kLinksPerShard);
  if (index % kLinksPerShard == 0 || shard_fd_ < 0) {
    if (shard_fd_ >= 0) ::close(shard_fd_);
    shard_fd_ = -1;
    if (::mkdirat(fd_, name.c_str(), 0700) != 0 && errno != EEXIST) {
      throw_io("cannot write", path_ / name, errno);
    }
    shard_fd_ = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (shard_fd_ < 0) throw_io("cannot write", path_ / name, errno);
  }
  return shard_fd_;
}

PinnedFiles::Folder* PinnedFiles::folder_of(const fs::path& workspace,
                                            const std::string& relative) {
  auto [it, made] = folders_.try_emplace(relative);
  if (!made) return it->second.get();
  // Each part opened beneath the one before, never through a link: a row
  // cannot lead the backup out of the workspace.
  Descriptor at(::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (at.fd < 0) return nullptr;
  for (const fs::path& part : fs::path(relative)) {
    const int next = ::openat(at.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next < 0) return nullptr;
    ::close(at.fd);
    at.fd = next;
  }
  auto folder = std::make_unique<Folder>();
  folder->fd = at.fd;
  at.fd = -1;
  // Listed once: every row of the folder looks its parts up here.
  const int listed = ::openat(folder->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr) {
    while (const dirent* entry = ::readdir(dir)) {
      if (std::optional<std::string> final_name = final_name_of_part(entry->d_name)) {
        folder->parts[*final_name].emplace_back(entry->d_name);
      }
    }
    ::closedir(dir);
  } else if (listed >= 0) {
    ::close(listed);
  }
  it->second = std::move(folder);
  return it->second.get();
}

void PinnedFiles::pin(const fs::path& workspace, const RowFile& file) {
  const fs::path relative(file.relative);
  Folder* folder = folder_of(workspace, relative.parent_path().string());
  if (!folder) return;
  const std::string name = relative.filename().string();
  // The file under its own name first, then the parts waiting to take it.
  std::vector<std::string> found;
  std::vector<off_t> sizes;
  std::vector<std::string> candidates{name};
  if (auto parts = folder->parts.find(name); parts != folder->parts.end()) {
    candidates.insert(candidates.end(), parts->second.begin(), parts->second.end());
  }
  for (const std::string& candidate : candidates) {
    if (std::optional<off_t> size = regular_file_size(folder->fd, candidate)) {
      found.push_back(candidate);
      sizes.push_back(*size);
    }
  }
  if (found.empty()) return;
  // Of several, the one the row describes: its SHA-256, else its size.
  size_t chosen = 0;
  if (found.size() > 1 && (file.sha256 || file.bytes)) {
    for (size_t i = 0; i < found.size(); ++i) {
      const bool described =
          file.sha256 ? sha256_of(folder->fd, found[i]) == file.sha256 : sizes[i] == *file.bytes;
      if (described) {
        chosen = i;
        break;
      }
    }
  }
  const size_t index = pinned_.size();
  const int shard = shard_for(index);
  const std::string link = text::uint_to_text(index);
  const fs::path shown = workspace / relative;
  if (::linkat(folder->fd, found[chosen].c_str(), shard, link.c_str(), 0) != 0) {
    const int err = errno;
    if (err == ENOENT) return;
    if (!lacks_hard_link(err)) throw_io("cannot pin", shown, err);
    if (!copy_file_into(folder->fd, found[chosen], shard, link, shown)) return;
  }
  pinned_.push_back({file.relative, path_ / text::uint_to_text(index / kLinksPerShard) / link});
}

}  // namespace loomaris::workspace
