#include "exports/workspace_files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace loomaris::exports {

namespace fs = std::filesystem;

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

std::optional<std::string> read_exported_pdf(const fs::path& workspace,
                                             std::string_view stored_path) {
  std::optional<fs::path> file =
      workspace_folder_file_of(workspace, kExportsFolderName, stored_path);
  std::optional<std::string> bytes = file ? read_whole_file(*file) : std::nullopt;
  if (!bytes || !bytes->starts_with("%PDF-")) return std::nullopt;
  return bytes;
}

}  // namespace loomaris::exports
