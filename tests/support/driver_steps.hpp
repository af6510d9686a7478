// Driving the request driver program with a list of requests, each checked
// against a part of its reply line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loomaris::testing {

struct DriverStep {
  const char* request;
  const char* reply;  // a part of the reply line
};

// Feeds the steps to the driver on the workspace folder and checks that it
// exits 0, answers one line per step, each holding its part and reading as
// strict JSON.
void drive_steps(const std::filesystem::path& workspace, const std::vector<DriverStep>& steps);

}  // namespace loomaris::testing
