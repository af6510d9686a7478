#include "exports/workspace_files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace loomaris::exports {

namespace fs = std::filesystem;

std::optional<fs::path> workspace_file_of(const fs::path& workspace_dir,
                                          std::string_view stored_path) {
  // The system would stop at a NUL that the lexical check reads past.
  if (stored_path.empty() || stored_path.find('\0') != std::string_view::npos) return std::nullopt;
  std::error_code ec;
  fs::path folder = fs::absolute(workspace_dir, ec);
  if (ec) folder = workspace_dir;
  folder = folder.lexically_normal();
  fs::path given(stored_path);
  fs::path file = (given.is_absolute() ? given : folder / given).lexically_normal();
  fs::path inside = file.lexically_relative(folder);
  if (inside.empty() || inside == "." || *inside.begin() == "..") return std::nullopt;
  return file;
}

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return out.str();
}

}  // namespace loomaris::exports
