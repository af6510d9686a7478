/*
 * Answers a request for the model files and, when a download is needed, hands the work to a
 * detached thread. The handler first settles the cases that need no start, then claims the run in
 * the library's download state, and only then reads the credential and starts the thread. That
 * state is all the handler and the thread share, so a thread that fails to start is reported
 * through it too.
 */
#include "ai/model_download_route.hpp"

#include <pthread.h>

#include <chrono>
#include <system_error>
#include <thread>

#include "ai/model_download.hpp"
#include "ai/model_pack_status.hpp"
#include "service/stored_credentials.hpp"

namespace loomaris::ai {

namespace {

// Whole seconds since 1970, 0 when the clock reads earlier.
int64_t started_now() {
  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t secs = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  return secs < 0 ? 0 : secs;
}

}  // namespace

void start_model_download_thread(std::shared_ptr<ModelLibrary> library, std::string credential) {
  try {
    std::thread([library, credential = std::move(credential)] {
      // "lmr-model-download" as far as the system keeps a thread's name (15 bytes).
      pthread_setname_np(pthread_self(), "lmr-model-downl");
      run_model_download(*library, credential);
    }).detach();
  } catch (const std::system_error& e) {
    // The state is already running here, so without this call it would stay so and
    // `begin_download` would refuse every later start.
    library->end_download(ModelDownloadError{
        "internal", std::string("could not start the download thread: ") + e.code().message()});
  }
}

ApiReply handle_post_models_download(CoreState& core) {
  const std::shared_ptr<ModelLibrary>& library = core.models;
  if (library->download_state().state == DownloadPhase::Running) {
    return ok_reply(model_pack_status(*library));
  }
  Json status = model_pack_status(*library);
  if (status["complete"] == true) return ok_reply(std::move(status));
  if (!library->workspace_data_dir()) {
    throw CoreError::internal("the model library is not configured in this build");
  }
  if (library->begin_download(started_now())) {
    // Without stored credentials the requests carry "Bearer " and nothing after it.
    start_model_download_thread(
        library, service::bearer_credential(service::read_service_credentials().credentials));
  }
  // Also reached when another request began the download after the checks above. The status is
  // built again because `status` predates the start.
  return ApiReply{202, model_pack_status(*library), {}};
}

}  // namespace loomaris::ai
