// Integer conversions and arithmetic without undefined behaviour. In C++ an
// out-of-range double-to-integer cast and signed overflow are undefined, so
// every rule that says "saturate" or that could overflow goes through these.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

namespace loomaris::text {

// The value truncated toward zero, NaN as 0, and values beyond the range as
// the nearest bound.
inline int64_t saturating_double_to_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; every double below it truncates into range.
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (value >= kTwoTo63) return std::numeric_limits<int64_t>::max();
  if (value < -kTwoTo63) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// |value| as an unsigned number; the smallest 64-bit integer gives 2^63.
constexpr uint64_t unsigned_abs(int64_t value) {
  // Unsigned negation wraps by definition.
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// a + b and a - b, or none when the result does not fit.
inline std::optional<int64_t> checked_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}
inline std::optional<int64_t> checked_sub(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
  return difference;
}

// a + b and a - b, or the bound on the side the result left the range: for
// figures that are read, where a stored value beyond the bounds must not stop
// the read.
inline int64_t saturating_add(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}
inline int64_t saturating_sub(int64_t a, int64_t b) {
  int64_t difference = 0;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
}

// Round half away from zero, then saturate as above: the one rounding of
// computed money and ratios.
inline int64_t round_to_i64(double value) {
  // std::round takes halves away from zero; NaN stays NaN and becomes 0.
  return saturating_double_to_i64(std::round(value));
}

// a x b, or none when the product does not fit.
inline std::optional<size_t> checked_mul(size_t a, size_t b) {
  size_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// The same for signed 64-bit figures (a name of its own, so that other
// integer arguments never meet two candidates).
inline std::optional<int64_t> checked_mul_i64(int64_t a, int64_t b) {
  int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

// a x b, or the bound on the product's side when it does not fit.
inline int64_t saturating_mul(int64_t a, int64_t b) {
  int64_t product = 0;
  if (!__builtin_mul_overflow(a, b, &product)) return product;
  return (a < 0) != (b < 0) ? std::numeric_limits<int64_t>::min()
                            : std::numeric_limits<int64_t>::max();
}

}  // namespace loomaris::text
