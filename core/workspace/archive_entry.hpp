// One member of a ZIP archive held in memory.
#pragma once

#include <string>

namespace loomaris::workspace {

struct ArchiveEntry {
  std::string
      name;  // its bytes as stored (UTF-8 but for a file name that is not), "/" between folders
  std::string data;  // the member's uncompressed bytes
};

}  // namespace loomaris::workspace
