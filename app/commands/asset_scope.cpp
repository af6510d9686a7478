/*
 * Derives a media type from a file name's extension alone, and decides which picture file an asset
 * request may be given. The scope check first maps the request to this workspace, then resolves
 * links in both the folder and the file and compares the results. A step that fails there ends in
 * an empty optional.
 */
#include "commands/asset_scope.hpp"

#include <system_error>

#include "base/workspace_folder.hpp"
#include "text/unicode.hpp"

namespace loomaris::app {

namespace fs = std::filesystem;

std::string media_type_for(std::string_view path) {
  // The folder part is cut off first, so a dot in a folder name does not count: "v1.2/readme" has
  // no extension and gets application/octet-stream.
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string_view::npos ? "" : text::ascii_lower(name.substr(dot + 1));
  if (ext == "html" || ext == "htm") return "text/html";
  if (ext == "js" || ext == "mjs") return "text/javascript";
  if (ext == "css") return "text/css";
  if (ext == "json") return "application/json";
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "webp") return "image/webp";
  if (ext == "ico") return "image/x-icon";
  if (ext == "woff2") return "font/woff2";
  if (ext == "txt") return "text/plain";
  return "application/octet-stream";
}

std::optional<fs::path> generation_file_in_scope(const fs::path& workspace,
                                                 const std::string& requested) {
  if (!fs::path(requested).is_absolute()) return std::nullopt;
  // A picture recorded before the workspace was moved or restored is looked
  // for in this workspace's own generations folder.
  std::optional<fs::path> asked = workspace_file_of(workspace, requested);
  if (!asked) return std::nullopt;
  std::error_code ec;
  fs::path folder = fs::canonical(workspace / "generations", ec);
  if (ec) return std::nullopt;
  fs::path file = fs::canonical(*asked, ec);
  // The direct parent must equal the folder, so generations/a/b.png is refused, and so is a link
  // in the folder whose target lies elsewhere.
  if (ec || file.parent_path() != folder) return std::nullopt;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

}  // namespace loomaris::app
