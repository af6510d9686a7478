// Checked arithmetic for the rules that say "round" or "saturate": converting
// an out-of-range double to an integer, or overflowing a signed integer, is
// undefined behaviour in C++, so every such place goes through here.
#pragma once

#include <cstdint>

namespace loomaris {

// The nearest integer to `value`, halves away from zero (2.5 -> 3, -2.5 -> -3),
// as a signed 64-bit integer. A value beyond the 64-bit range gives the nearest
// bound (infinities included); NaN gives 0.
int64_t round_to_i64_saturating(double value);

}  // namespace loomaris
