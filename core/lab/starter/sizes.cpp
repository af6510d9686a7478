/*
 * Turns the fixed starter labels into a list callers can change.
 */
#include "lab/starter/sizes.hpp"

namespace loomaris::lab::starter {

std::vector<std::string> starter_size_set() {
  return {kStarterSizes.begin(), kStarterSizes.end()};
}

}  // namespace loomaris::lab::starter
