// Names from the file system and from archives as UTF-8 text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace loomaris::workspace {

// The bytes as UTF-8, every invalid sequence replaced by U+FFFD.
std::string lossy_utf8(std::string_view bytes);

// A path as text (Linux paths are bytes), converted as above.
inline std::string path_text(const std::filesystem::path& path) {
  return lossy_utf8(path.native());
}

}  // namespace loomaris::workspace
