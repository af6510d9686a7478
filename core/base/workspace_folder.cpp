/*
 * Maps stored paths to files of the workspace, and makes and opens its subfolders. The path half
 * works on the text of paths and touches the disk only to test whether a folder is a link. The
 * folder half goes through open_subfolder, which hands back either a descriptor or a problem; its
 * callers close the descriptor, keep it, or turn the problem into an exception.
 */
#include "base/workspace_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "base/core_error.hpp"
#include "text/unicode.hpp"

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

bool is_whole_path_text(std::string_view path) {
  return path.find('\0') == std::string_view::npos;
}

std::optional<fs::path> workspace_file_of(const fs::path& workspace, std::string_view stored_path) {
  // The system would stop at a NUL that the lexical check reads past.
  if (stored_path.empty() || !is_whole_path_text(stored_path)) return std::nullopt;
  std::error_code ec;
  // Both sides of the later comparison must be absolute and normal, or the relative path between
  // them would mean nothing. If the current folder cannot be read, the workspace path is used as
  // given.
  fs::path folder = fs::absolute(workspace, ec);
  if (ec) folder = workspace;
  folder = folder.lexically_normal();
  const fs::path given(stored_path);
  const fs::path file = (given.is_absolute() ? given : folder / given).lexically_normal();
  // With the workspace at /w, "exports/a.pdf" gives "exports/a.pdf" and is kept, while "../x"
  // gives a first part ".." and "exports/.." gives ".", the folder itself. Comparing the first
  // part, not a text prefix, keeps a file named "..x" valid and does not take /w2 for a place
  // inside /w.
  const fs::path inside = file.lexically_relative(folder);
  if (!inside.empty() && inside != "." && *inside.begin() != "..") return file;
  if (!given.is_absolute()) return std::nullopt;
  // Written under the folder the workspace had before it was moved.
  const fs::path name = file.filename();
  // Only the last two parts of a foreign absolute path count: /old/exports/a.pdf becomes
  // exports/a.pdf under this workspace, while /old/other/a.pdf is refused.
  const fs::path parent = file.parent_path().filename();
  if (name.empty() || name == "." || name == ".." || !is_file_folder(parent)) return std::nullopt;
  return folder / parent / name;
}

std::optional<fs::path> workspace_folder_file_of(const fs::path& workspace, std::string_view folder,
                                                 std::string_view stored_path) {
  std::optional<fs::path> file = workspace_file_of(workspace, stored_path);
  if (!file) return std::nullopt;
  const fs::path name = file->filename();
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  std::error_code ec;
  fs::path top = fs::absolute(workspace, ec);
  if (ec) top = workspace;
  // Built by the same steps as in workspace_file_of, so the comparison of parents below matches
  // exactly; exports/sub/a.pdf has another parent and is refused.
  const fs::path place = (top / fs::path(std::string(folder))).lexically_normal();
  if (file->parent_path() != place) return std::nullopt;
  // A folder that does not exist is no link, so its path is still answered; the file's existence
  // is not checked here.
  if (fs::symlink_status(place, ec).type() == fs::file_type::symlink) return std::nullopt;
  return file;
}

std::string file_stem_within_limit(std::string_view user_part, std::string_view tail) {
  // Guards the unsigned subtraction from wrapping. A 20-byte tail leaves 100 bytes for the user
  // part; a tail of 120 bytes or more leaves none and is itself kept whole.
  const size_t room = tail.size() < kMaxFileStemBytes ? kMaxFileStemBytes - tail.size() : 0;
  return std::string(text::prefix_bytes_on_boundary(user_part, room)) + std::string(tail);
}

std::string stored_workspace_path(std::string_view folder, std::string_view name) {
  return std::string(folder) + "/" + std::string(name);
}

namespace {

// Makes the folder when missing and opens it beneath the workspace folder
// without following a link: its descriptor in `opened`, or why not.
std::optional<SubfolderProblem> open_subfolder(const fs::path& workspace, std::string_view name,
                                               int& opened) {
  opened = -1;
  // The workspace folder may itself be reached through a link; only the subfolder is opened with
  // O_NOFOLLOW.
  Descriptor top{::open(workspace.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (top.fd < 0) return SubfolderProblem{CoreErrorKind::Io, std::strerror(errno)};
  const std::string part(name);
  // EEXIST says only that something has the name; the open below finds out whether it is a real
  // folder. An existing folder keeps the mode it has.
  if (::mkdirat(top.fd, part.c_str(), 0700) != 0 && errno != EEXIST) {
    return SubfolderProblem{CoreErrorKind::Io, std::strerror(errno)};
  }
  opened = ::openat(top.fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (opened >= 0) return std::nullopt;
  // Saved before fstatat, which may set errno itself.
  const int err = errno;
  struct stat st {};
  // Asked before the ENOTDIR test, because opening a link with O_DIRECTORY and O_NOFOLLOW can fail
  // with ENOTDIR too, and the user would then be told it is a file.
  if (::fstatat(top.fd, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
    return SubfolderProblem{CoreErrorKind::Validation,
                            "it is a link to another place, not a folder of the workspace — "
                            "replace the link with a folder"};
  }
  if (err == ENOTDIR) {
    return SubfolderProblem{CoreErrorKind::Validation,
                            "it is a file, not a folder — move that file out of the workspace "
                            "folder, and the folder is made again at the next try"};
  }
  return SubfolderProblem{CoreErrorKind::Io, std::strerror(err)};
}

[[noreturn]] void throw_cannot_write(const fs::path& folder, const SubfolderProblem& problem) {
  const std::string sentence = "cannot write into " + folder.string() + ": " + problem.why;
  // An Io problem keeps its own error type; the others carry their kind into a refusal.
  if (problem.kind == CoreErrorKind::Io) throw CoreError::io(sentence);
  throw CoreError::refusal(problem.kind, sentence);
}

}  // namespace

std::optional<SubfolderProblem> prepare_workspace_subfolder(const fs::path& workspace,
                                                            std::string_view name) {
  int fd = -1;
  std::optional<SubfolderProblem> problem = open_subfolder(workspace, name, fd);
  // Only the answer is wanted, so the descriptor is closed on return; after a failure it is -1 and
  // skipped.
  Descriptor closed{fd};
  return problem;
}

fs::path workspace_subfolder(const fs::path& workspace, std::string_view name) {
  const fs::path folder = workspace / fs::path(std::string(name));
  if (std::optional<SubfolderProblem> problem = prepare_workspace_subfolder(workspace, name)) {
    throw_cannot_write(folder, *problem);
  }
  return folder;
}

OpenSubfolder::OpenSubfolder(const fs::path& workspace, std::string_view name)
    : path_(workspace / fs::path(std::string(name))), name_(name) {
  // On a problem no descriptor was left open, so throwing here, where the destructor will not run,
  // leaks nothing.
  if (std::optional<SubfolderProblem> problem = open_subfolder(workspace, name, fd_)) {
    throw_cannot_write(path_, *problem);
  }
}

OpenSubfolder::~OpenSubfolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::vector<std::string> OpenSubfolder::entry_names() const {
  std::vector<std::string> names;
  // A descriptor of its own: the listing moves its offset.
  const int listed = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) return names;
  // On success the stream owns the descriptor and closedir closes it; on failure it must be closed
  // by hand.
  DIR* dir = ::fdopendir(listed);
  if (!dir) {
    ::close(listed);
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

}  // namespace loomaris
