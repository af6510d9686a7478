// Two request-driver programs on one workspace, fed their requests at the
// same moment: what a second window or a script does to a workspace the first
// program has open.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::testing {

// The replies ({"body", "status"} each) of each driver, in request order.
struct RaceReplies {
  std::vector<Json> first;
  std::vector<Json> second;
};

// Starts two loomaris-api processes on the workspace folder, waits until each
// has opened it and answered a first request, then sends the i-th request of
// each list ({"method", "path", "body"?}) to its driver at the same moment,
// step by step, each step once both have answered the one before. Throws
// std::runtime_error when a driver cannot start, answers a line that is not
// JSON, ends before it answers or exits non-zero; std::invalid_argument when
// the lists differ in length. `options` follow the folder on each driver's
// command line ("--service", ORIGIN).
RaceReplies race_drivers(const std::filesystem::path& workspace, const std::vector<Json>& first,
                         const std::vector<Json>& second,
                         const std::vector<std::string>& options = {});

}  // namespace loomaris::testing
