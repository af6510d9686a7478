// What the two URI schemes of the web view may serve: the media type of a
// file name, and the one folder whose files the page may show directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::app {

inline constexpr const char* kAppScheme = "loomaris";
inline constexpr const char* kAssetScheme = "loomaris-asset";

// "text/html", "text/javascript", ... by extension; "application/octet-stream" else.
std::string media_type_for(std::string_view path);

// The file that a request for `requested` (an absolute path) may serve: only a
// regular file directly inside `{workspace}/generations`, links resolved. A
// path under the generations folder of the workspace's earlier place (a moved
// or restored workspace) names the file of the same name here.
std::optional<std::filesystem::path> generation_file_in_scope(
    const std::filesystem::path& workspace, const std::string& requested);

}  // namespace loomaris::app
