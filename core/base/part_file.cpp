/*
 * Writes a file under a hidden temporary name and renames it into place, so that a reader of the
 * final name does not meet it half written. A caller makes a PartFile, writes it and then places
 * it; what is neither placed nor kept goes with the object. The name itself carries the final name
 * and the tag, which lets settle_part_files, in a later run, tell what a leftover was meant to
 * become. The lock held on the open part tells that pass which writers are still at work.
 */
#include "base/part_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/digest.hpp"
#include "base/new_name.hpp"
#include "base/whole_writes.hpp"

namespace loomaris {

namespace {

constexpr std::string_view kPartSuffix = ".part";

// The error number is handed in, not read from errno here, so that a caller can save it before its
// cleanup changes errno.
CoreError io_failure(const OpenSubfolder& folder, std::string_view name, int err) {
  return CoreError::io((folder.path() / std::string(name)).string() + ": " + std::strerror(err));
}

// Closes the descriptor at the end of its scope.
struct Closed {
  // A negative descriptor is allowed and skipped, so a failed open can be wrapped before it is
  // checked. Closing also lets go of a flock taken through this descriptor.
  int fd;
  ~Closed() {
    if (fd >= 0) ::close(fd);
  }
};

// ".{final}.{tag}-{hex}.part" or ".{final}.{hex}.part" read back; false for
// any other name.
bool read_part_name(std::string_view name, std::string& final_name, std::string& tag) {
  if (name.size() < 2 + kPartSuffix.size() || name.front() != '.' ||
      name.substr(name.size() - kPartSuffix.size()) != kPartSuffix) {
    return false;
  }
  std::string_view inner = name.substr(1, name.size() - 1 - kPartSuffix.size());
  // Searched from the end because the final name may hold dots itself:
  // ".report.pdf.out-0123456789abcdef.part" gives "report.pdf" and the tag "out". A tag must
  // therefore hold no dot, or its first half would be read as part of the final name.
  const size_t dot = inner.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view unique = inner.substr(dot + 1);
  // The hex token has no dash, so the last dash ends the tag and the tag may hold dashes of its
  // own.
  const size_t dash = unique.rfind('-');
  final_name = inner.substr(0, dot);
  tag = dash == std::string_view::npos ? std::string() : std::string(unique.substr(0, dash));
  return true;
}

// The whole file behind the descriptor.
bool read_all(int fd, std::string& out) {
  // On a failed read, `out` keeps the bytes read so far, so the caller must not use it after
  // false.
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
  }
}

// A fresh ".{final}.{tag}-{hex}.part" (".{final}.{hex}.part" without a tag).
std::string new_part_name(std::string_view final_name, std::string_view tag) {
  // Eight random bytes give the 16 hex digits that make the name unique.
  const std::vector<uint8_t> token = random_bytes(8);
  std::string name = "." + std::string(final_name) + ".";
  if (!tag.empty()) name += std::string(tag) + "-";
  return name + hex_lower(token.data(), token.size()) + std::string(kPartSuffix);
}

}  // namespace

// Keeps a reference to the folder, which must outlive this object: placing and removing work
// through its descriptor.
PartFile::PartFile(const OpenSubfolder& folder, std::string_view final_name, std::string_view tag)
    : folder_(folder) {
  // A taken name is met with a fresh token, nine tries in all; any other error ends the loop at
  // once.
  for (int attempt = 0;; ++attempt) {
    part_name_ = new_part_name(final_name, tag);
    fd_ = ::openat(folder_.fd(), part_name_.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ >= 0) break;
    // Anything at the name, a link planted there included, is never opened.
    if (errno == EEXIST && attempt < 8) continue;
    throw io_failure(folder_, part_name_, errno);
  }
  // Waits should a settling pass hold the lock at this moment. The lock belongs to the open
  // descriptor and not to the name, so it outlasts the rename until the destructor closes the
  // file.
  if (::flock(fd_, LOCK_EX) != 0) {
    const int err = errno;
    remove();
    ::close(fd_);  // no destructor runs for an object that was never made
    throw io_failure(folder_, part_name_, err);
  }
}

// A kept part stays on disk, and closing it frees the lock, which is what lets a later
// settle_part_files take it up.
PartFile::~PartFile() {
  if (!placed_ && !keep_) remove();
  if (fd_ >= 0) ::close(fd_);
}

// Writes go on from where the last one ended, so several calls build up one file.
void PartFile::write(std::string_view bytes) {
  if (const int err = write_all(fd_, bytes)) throw io_failure(folder_, part_name_, err);
  // Whole on the disk before anything records it.
  if (::fsync(fd_) != 0) throw io_failure(folder_, part_name_, errno);
}

// The flag is set only after the rename has worked: on failure the part is still this object's,
// and the destructor removes it unless it is kept.
void PartFile::place_over(std::string_view name) {
  const std::string target(name);
  if (::renameat(folder_.fd(), part_name_.c_str(), folder_.fd(), target.c_str()) != 0) {
    throw io_failure(folder_, target, errno);
  }
  placed_ = true;
}

// After false the same part can be offered again under another name, with no need to write it
// anew.
bool PartFile::place_new(std::string_view name) {
  const std::string target(name);
  const int err =
      rename_to_new_name(folder_.fd(), part_name_.c_str(), folder_.fd(), target.c_str());
  if (err == EEXIST) return false;
  if (err != 0) throw io_failure(folder_, target, err);
  placed_ = true;
  return true;
}

// Does nothing once the part is placed, since its old name is no longer this object's to delete.
// The result of the unlink is not looked at.
void PartFile::remove() {
  if (placed_ || part_name_.empty()) return;
  ::unlinkat(folder_.fd(), part_name_.c_str(), 0);
  placed_ = true;  // nothing of it is left to remove or place
}

std::optional<std::string> final_name_of_part(std::string_view name) {
  std::string final_name, tag;
  if (!read_part_name(name, final_name, tag)) return std::nullopt;
  return final_name;
}

std::optional<std::string> set_aside_as_part(const OpenSubfolder& folder, std::string_view name,
                                             std::string_view tag) {
  const std::string from(name);
  for (int attempt = 0;; ++attempt) {
    const std::string part = new_part_name(name, tag);
    // The move refuses to replace, so a clash of names costs only another token, up to nine tries.
    // A missing source is an answer here and not an error.
    const int err = rename_to_new_name(folder.fd(), from.c_str(), folder.fd(), part.c_str());
    if (err == 0) return part;
    if (err == ENOENT) return std::nullopt;
    if (err == EEXIST && attempt < 8) continue;
    throw io_failure(folder, from, err);
  }
}

// The tag is checked before the file is opened, so parts of other owners are neither locked nor
// read. A failed rename throws and ends the pass, leaving the remaining parts for a later one.
void settle_part_files(const OpenSubfolder& folder,
                       const std::function<bool(std::string_view tag)>& owns,
                       const std::function<PartFate(const LeftPart&)>& decide) {
  for (const std::string& name : folder.entry_names()) {
    LeftPart left;
    if (!read_part_name(name, left.final_name, left.tag) || !owns(left.tag)) continue;
    // A symbolic link at the name fails to open and is passed over; directories and other entries
    // that are not regular files are dropped by the fstat check.
    Closed part{::openat(folder.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat st {};
    if (part.fd < 0 || ::fstat(part.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Held: its writer is still at work.
    if (::flock(part.fd, LOCK_EX | LOCK_NB) != 0) continue;
    // Read under the lock, which `part` holds until the end of this round: no writer that takes
    // the lock can be at work while `decide` judges the bytes and its answer is carried out.
    if (!read_all(part.fd, left.bytes)) continue;
    switch (decide(left)) {
      case PartFate::Leave:
        break;
      case PartFate::Remove:
        ::unlinkat(folder.fd(), name.c_str(), 0);
        break;
      case PartFate::PlaceOver:
        if (::renameat(folder.fd(), name.c_str(), folder.fd(), left.final_name.c_str()) != 0) {
          throw io_failure(folder, left.final_name, errno);
        }
        break;
    }
  }
}

}  // namespace loomaris
