// The model library: the model manifest, the models folder and the state of a
// download. Shared between the core and the download thread, behind its own mutex.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

namespace loomaris::ai {

class ModelLibrary {
 public:
  ModelLibrary() = default;

  void set_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
  }
  std::optional<std::filesystem::path> folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace loomaris::ai
