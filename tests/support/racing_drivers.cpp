#include "support/racing_drivers.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/driver_process.hpp"

namespace loomaris::testing {

RaceReplies race_drivers(const std::filesystem::path& workspace, const std::vector<Json>& first,
                         const std::vector<Json>& second, const std::vector<std::string>& options) {
  if (first.size() != second.size()) throw std::invalid_argument("the lists differ in length");
  DriverProcess a(workspace, {}, options);
  DriverProcess b(workspace, {}, options);
  // Both programs have opened the workspace and answered before the race.
  const std::string ready = R"({"method":"GET","path":"/api/v1/modules"})"
                            "\n";
  a.write_all(ready);
  b.write_all(ready);
  a.read_reply();
  b.read_reply();

  // A barrier per step: each pair of requests goes out at the same moment,
  // and the next pair only once both are answered, so the two programs meet
  // on every order instead of drifting apart.
  RaceReplies replies;
  for (size_t i = 0; i < first.size(); ++i) {
    const std::string line_a = first[i].dump() + "\n";
    const std::string line_b = second[i].dump() + "\n";
    // Neither program is always the first to be handed its line.
    if (i % 2 == 0) {
      a.write_all(line_a);
      b.write_all(line_b);
    } else {
      b.write_all(line_b);
      a.write_all(line_a);
    }
    replies.first.push_back(a.read_reply());
    replies.second.push_back(b.read_reply());
  }
  a.close_input();
  b.close_input();
  if (a.wait() != 0 || b.wait() != 0) throw std::runtime_error("a driver exited with a failure");
  return replies;
}

}  // namespace loomaris::testing
