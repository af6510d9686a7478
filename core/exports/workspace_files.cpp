#include "exports/workspace_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace loomaris::exports {

namespace fs = std::filesystem;

std::optional<std::string> read_whole_file(const fs::path& path) {
  // Never through a link: a file the program stored is never one, and a link
  // planted in the workspace could name any file of the machine.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::string> bytes;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    std::string out;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
      if (got > 0) out.append(buffer, static_cast<size_t>(got));
    }
    if (got == 0) bytes = std::move(out);
  }
  ::close(fd);
  return bytes;
}

std::optional<std::string> read_exported_pdf(const fs::path& workspace,
                                             std::string_view stored_path) {
  std::optional<fs::path> file =
      workspace_folder_file_of(workspace, kExportsFolderName, stored_path);
  std::optional<std::string> bytes = file ? read_whole_file(*file) : std::nullopt;
  if (!bytes || !bytes->starts_with("%PDF-")) return std::nullopt;
  return bytes;
}

}  // namespace loomaris::exports
