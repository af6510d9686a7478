#include "base/workspace_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/core_error.hpp"

namespace loomaris {

namespace fs = std::filesystem;

namespace {

// Closes the descriptor at the end of its scope.
struct Descriptor {
  explicit Descriptor(int opened) : fd(opened) {}
  int fd = -1;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// The folders whose files are named by their folder and file name alone.
constexpr std::string_view kFileFolders[] = {"exports", "generations", "board"};

bool is_file_folder(const fs::path& name) {
  for (std::string_view f : kFileFolders) {
    if (name == f) return true;
  }
  return false;
}

}  // namespace

std::optional<fs::path> workspace_file_of(const fs::path& workspace, std::string_view stored_path) {
  // The system would stop at a NUL that the lexical check reads past.
  if (stored_path.empty() || stored_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  fs::path folder = fs::absolute(workspace, ec);
  if (ec) folder = workspace;
  folder = folder.lexically_normal();
  const fs::path given(stored_path);
  const fs::path file = (given.is_absolute() ? given : folder / given).lexically_normal();
  const fs::path inside = file.lexically_relative(folder);
  if (!inside.empty() && inside != "." && *inside.begin() != "..") return file;
  if (!given.is_absolute()) return std::nullopt;
  // Written under the folder the workspace had before it was moved.
  const fs::path name = file.filename();
  const fs::path parent = file.parent_path().filename();
  if (name.empty() || name == "." || name == ".." || !is_file_folder(parent)) return std::nullopt;
  return folder / parent / name;
}

std::string stored_workspace_path(std::string_view folder, std::string_view name) {
  return std::string(folder) + "/" + std::string(name);
}

std::optional<std::string> prepare_workspace_subfolder(const fs::path& workspace,
                                                       std::string_view name) {
  Descriptor top{::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (top.fd < 0) return std::strerror(errno);
  const std::string part(name);
  if (::mkdirat(top.fd, part.c_str(), 0700) != 0 && errno != EEXIST) return std::strerror(errno);
  Descriptor sub{::openat(top.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
  if (sub.fd >= 0) return std::nullopt;
  const int err = errno;
  struct stat st {};
  if (::fstatat(top.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return "it is a link to another place, not a folder of the workspace — replace the link "
           "with a folder";
  }
  if (err == ENOTDIR) return "it is a file, not a folder";
  return std::strerror(err);
}

fs::path workspace_subfolder(const fs::path& workspace, std::string_view name) {
  const fs::path folder = workspace / fs::path(std::string(name));
  if (std::optional<std::string> why = prepare_workspace_subfolder(workspace, name)) {
    throw CoreError::io("cannot write into " + folder.string() + ": " + *why);
  }
  return folder;
}

}  // namespace loomaris
