/*
 * Joins the requests into one input, runs the driver on it to its end, then matches reply line i
 * with step i.
 */
#include "support/driver_steps.hpp"

#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

void drive_steps(const std::filesystem::path& workspace, const std::vector<DriverStep>& steps) {
  std::string input;
  for (const auto& s : steps) input += std::string(s.request) + "\n";
  int status = -1;
  auto lines = run_driver(workspace, input, &status);
  EXPECT_EQ(status, 0);
  // Stops here on a differing count, since the loop below uses one index for both lists.
  ASSERT_EQ(lines.size(), steps.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(steps[i].reply), std::string::npos) << steps[i].request << "\n"
                                                                << lines[i];
    EXPECT_NO_THROW(json::parse_strict(lines[i]));
  }
}

}  // namespace loomaris::testing
