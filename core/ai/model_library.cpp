/*
 * Holds the folder, the transport and the download state, each behind its own mutex, and hands out
 * copies so that no caller keeps a lock. A run passes from `begin_download` through calls of
 * `set_download_current_file` to `end_download`.
 */
#include "ai/model_library.hpp"

namespace loomaris::ai {

void ModelLibrary::set_folder(std::filesystem::path folder) {
  std::lock_guard lock(mutex_);
  folder_ = std::move(folder);
}

std::optional<std::filesystem::path> ModelLibrary::folder() const {
  std::lock_guard lock(mutex_);
  return folder_;
}

ModelDownloadState ModelLibrary::download_state() const {
  std::lock_guard lock(download_mutex_);
  return download_;
}

void ModelLibrary::set_download_state(ModelDownloadState state) {
  std::lock_guard lock(download_mutex_);
  download_ = std::move(state);
}

bool ModelLibrary::begin_download(int64_t started_unix) {
  std::lock_guard lock(download_mutex_);
  // Test and change share one lock, so of two simultaneous calls only one gets true.
  if (download_.state == DownloadPhase::Running) return false;
  download_ =
      ModelDownloadState{DownloadPhase::Running, started_unix, std::nullopt, 0, std::nullopt};
  return true;
}

void ModelLibrary::set_download_current_file(const std::string& path, uint64_t bytes) {
  std::lock_guard lock(download_mutex_);
  download_.current_file = path;
  download_.current_bytes = bytes;
}

void ModelLibrary::end_download(std::optional<ModelDownloadError> error) {
  std::lock_guard lock(download_mutex_);
  download_.state = error ? DownloadPhase::Failed : DownloadPhase::Complete;
  download_.current_file.reset();
  // Without an error this also empties the field.
  download_.error = std::move(error);
}

std::shared_ptr<ModelDownloadTransport> ModelLibrary::download_transport() {
  std::lock_guard lock(transport_mutex_);
  // Created under the lock so that simultaneous first callers share one transport. The returned
  // pointer keeps it alive even if another is set meanwhile.
  if (!transport_) transport_ = std::make_shared<HttpModelDownloadTransport>();
  return transport_;
}

void ModelLibrary::set_download_transport(std::shared_ptr<ModelDownloadTransport> transport) {
  std::lock_guard lock(transport_mutex_);
  transport_ = std::move(transport);
}

}  // namespace loomaris::ai
