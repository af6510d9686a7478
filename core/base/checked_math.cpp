#include "base/checked_math.hpp"

#include <cmath>
#include <limits>

namespace loomaris {

int64_t round_to_i64_saturating(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);  // halves away from zero
  // 2^63 is exact as a double; every double below it and at or above -2^63 fits.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (rounded >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (rounded < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(rounded);
}

}  // namespace loomaris
