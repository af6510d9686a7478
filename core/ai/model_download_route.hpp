// Starting the model download from a request. The route only starts the
// download thread and answers with the status; the thread does the network
// and file work without the core lock.
#pragma once

#include <memory>
#include <string>

#include "ai/model_library.hpp"
#include "base/api_reply.hpp"
#include "frame/core_state.hpp"

namespace loomaris::ai {

// POST /models/download — none: the download serves the machine, not a person — 500 internal
// when the library has no workspace folder. 200 with the status when a download runs already
// or every file is verified; otherwise 202 with the status of the new start.
ApiReply handle_post_models_download(CoreState& core);

// Runs `run_model_download` on a detached thread that shares the library; a
// thread that cannot be started leaves the download failed with the reason.
void start_model_download_thread(std::shared_ptr<ModelLibrary> library, std::string credential);

}  // namespace loomaris::ai
