#include "served_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace loomaris::devserver {

namespace fs = std::filesystem;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A part of the decoded path that names an entry of its folder and nothing
// else: no way up, no root, no drive, nothing the file system would cut.
bool is_plain_name(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  return part.find_first_of(std::string_view("\\:\0", 3)) == std::string_view::npos;
}

// Whether `file` lies below `folder`, both canonical: the folder's parts
// begin the file's, and the file has at least one more.
bool lies_below(const fs::path& file, const fs::path& folder) {
  auto f = file.begin();
  for (auto d = folder.begin(); d != folder.end(); ++d, ++f) {
    if (f == file.end() || *f != *d) return false;
  }
  return f != file.end();
}

// Closes the descriptor at the end of its scope.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::optional<std::string> decode_request_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out.push_back(path[i]);
      continue;
    }
    if (i + 2 >= path.size()) return std::nullopt;
    const int high = hex_value(path[i + 1]);
    const int low = hex_value(path[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<fs::path> served_file(const fs::path& dist, std::string_view request_path) {
  std::optional<std::string> decoded = decode_request_path(request_path);
  if (!decoded || decoded->empty() || decoded->front() != '/') return std::nullopt;
  if (*decoded == "/") *decoded = "/index.html";

  fs::path relative;
  std::string_view rest = std::string_view(*decoded).substr(1);
  for (;;) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!is_plain_name(part)) return std::nullopt;
    relative /= fs::path(std::string(part));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::error_code ec;
  const fs::path folder = fs::canonical(dist, ec);
  if (ec) return std::nullopt;
  // A name too long, a missing file or a loop of links: all are no file.
  const fs::path file = fs::canonical(folder / relative, ec);
  if (ec || !lies_below(file, folder)) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

std::optional<std::string> read_served_file(const fs::path& file) {
  Descriptor in{::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
  if (in.fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(in.fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

}  // namespace loomaris::devserver
