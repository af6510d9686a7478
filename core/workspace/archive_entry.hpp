// One member of a ZIP archive held in memory.
#pragma once

#include <string>

namespace loomaris::workspace {

struct ArchiveEntry {
  std::string name;  // UTF-8, "/" between folders
  std::string data;  // the member's uncompressed bytes
};

}  // namespace loomaris::workspace
