// Files and links handed to the desktop's default handler through GIO.
#pragma once

#include "commands/commands.hpp"

namespace loomaris::app {

class GioLauncher : public Launcher {
 public:
  std::optional<std::string> open_file(const std::string& path) override;
  std::optional<std::string> open_url(const std::string& url) override;
};

}  // namespace loomaris::app
