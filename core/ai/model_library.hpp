// The model library: the model manifest, the models folder and the state of a
// download. Shared between the core and the download thread; each part that
// changes has its own lock, held only while a value is copied or set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ai/model_file_transport.hpp"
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
  // `service_base_url`: the maker's service that serves the model files.
  explicit ModelLibrary(const ParsedManifest& manifest,
                        std::string service_base_url = service::default_service_base_url())
      : files_(manifest.files),
        pack_version_(manifest.pack_version),
        service_base_url_(std::move(service_base_url)) {}

  const std::vector<ModelFile>& files() const { return files_; }
  const std::string& pack_version() const { return pack_version_; }
  const std::string& service_base_url() const { return service_base_url_; }

  // The workspace data directory; the models folder is its "models".
  void set_folder(std::filesystem::path folder);
  std::optional<std::filesystem::path> folder() const;
  std::optional<std::filesystem::path> workspace_data_dir() const { return folder(); }

  ModelDownloadState download_state() const;
  void set_download_state(ModelDownloadState state);
  // Marks a download as started unless one is running: running, started at
  // `started_unix`, no file, 0 bytes, no error. False when one was running.
  bool begin_download(int64_t started_unix);
  // The file being fetched (its manifest path) and its bytes on disk so far.
  void set_download_current_file(const std::string& path, uint64_t bytes);
  // The end of a run: complete without an error, else failed with it; the
  // current file is emptied, its bytes and the start time stay.
  void end_download(std::optional<ModelDownloadError> error);

  // The transport of the model files: the one set, else an HTTP one made on
  // first use and kept for every later download.
  std::shared_ptr<ModelDownloadTransport> download_transport();
  void set_download_transport(std::shared_ptr<ModelDownloadTransport> transport);

 private:
  const std::vector<ModelFile> files_;
  const std::string pack_version_;
  const std::string service_base_url_;
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> folder_;
  std::mutex transport_mutex_;
  std::shared_ptr<ModelDownloadTransport> transport_;
  mutable std::mutex download_mutex_;
  ModelDownloadState download_;
};

}  // namespace loomaris::ai
