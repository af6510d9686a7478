// The backup archives lying in the workspace's backups folder, newest first,
// with the facts of their manifests.
#pragma once

#include <filesystem>

#include "base/json_value.hpp"

namespace loomaris::workspace {

// {"backups": [items]}; a missing folder gives an empty list. Throws
// CoreError::io when the folder exists but cannot be listed.
Json list_backups(const std::filesystem::path& workspace);

}  // namespace loomaris::workspace
