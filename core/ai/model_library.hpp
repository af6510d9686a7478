// The model library: the model manifest, the models folder and the state of a
// download. Shared between the core and the download thread; each part that
// changes has its own lock, held only while a value is copied or set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ai/models_manifest.hpp"

namespace loomaris::ai {

enum class DownloadPhase { Idle, Running, Failed, Complete };

struct ModelDownloadError {
  std::string code;
  std::string message;
};

struct ModelDownloadState {
  DownloadPhase state = DownloadPhase::Idle;
  std::optional<int64_t> started_unix;
  std::optional<std::string> current_file;
  uint64_t current_bytes = 0;
  std::optional<ModelDownloadError> error;
};

class ModelLibrary {
 public:
  // The files and pack version of the built-in manifest.
  ModelLibrary() : ModelLibrary(built_in_models_manifest()) {}
  explicit ModelLibrary(const ParsedManifest& manifest)
      : files_(manifest.files), pack_version_(manifest.pack_version) {}

  const std::vector<ModelFile>& files() const { return files_; }
  const std::string& pack_version() const { return pack_version_; }

  // The workspace data directory; the models folder is its "models".
  void set_folder(std::filesystem::path folder) {
    std::lock_guard lock(mutex_);
    folder_ = std::move(folder);
  }
  std::optional<std::filesystem::path> folder() const {
    std::lock_guard lock(mutex_);
    return folder_;
  }
  std::optional<std::filesystem::path> workspace_data_dir() const { return folder(); }

  ModelDownloadState download_state() const {
    std::lock_guard lock(download_mutex_);
    return download_;
  }
  void set_download_state(ModelDownloadState state) {
    std::lock_guard lock(download_mutex_);
    download_ = std::move(state);
  }

 private:
  const std::vector<ModelFile> files_;
  const std::string pack_version_;
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  mutable std::mutex download_mutex_;
  ModelDownloadState download_;
};

}  // namespace loomaris::ai
