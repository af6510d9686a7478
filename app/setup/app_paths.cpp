#include "setup/app_paths.hpp"

#include <cstdlib>
#include <stdexcept>

namespace loomaris::app {

std::filesystem::path resolve_workspace_dir() {
  // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return std::filesystem::path(xdg) / kAppIdentifier;
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') {
    throw std::runtime_error("neither XDG_DATA_HOME nor HOME is set");
  }
  return std::filesystem::path(home) / ".local" / "share" / kAppIdentifier;
}

}  // namespace loomaris::app
