/*
 * Formats and parses numbers with std::to_chars and std::from_chars, which ignore the process
 * locale. Doubles first become a digit string and a decimal point position in shortest_digits;
 * write_plain lays these out without an exponent, and write_double_json adds the exponent form for
 * very large or small values. The JSON and display writers share those steps and differ in how
 * they show whole and non-finite values. The integer parsers check each character before
 * converting, and amounts are built from unsigned parts.
 */
#include "text/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "text/checked_arithmetic.hpp"

namespace loomaris::text {

std::string int_to_text(int64_t value) {
  // The longest 64-bit value takes 20 characters, sign included, so the conversion cannot run out
  // of room.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string uint_to_text(uint64_t value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

namespace {

// The shortest round-trip digits of a finite, non-zero |value| and its decimal
// exponent: value = 0.d1d2d3... x 10^point, i.e. `point` digits stand before the
// decimal point.
struct ShortestDigits {
  // Not terminated; count gives the length. 27.5 is held as "275" with point 2, and 0.05 as "5"
  // with point -1.
  char digits[24];
  int count = 0;
  int point = 0;
};

// The digits of a value that is a whole number of ten-thousandths or coarser
// and below 2^53 once scaled: the fewest decimals k whose rounded scaled value
// reads back as the value. Such a decimal is the nearest with k decimals, and
// none with fewer exists (it would have read back at a smaller k), so these
// are the shortest digits, found without the general search. False when the
// value has no such form.
bool few_decimal_digits(double magnitude, ShortestDigits& out) {
  static constexpr double kScales[] = {1, 10, 100, 1000, 10000};
  static constexpr double kExact = 9007199254740992.0;  // 2^53
  for (int k = 0; k < 5; ++k) {
    const double scaled = magnitude * kScales[k];
    // Below 2^53 each whole number is exact in a double, so the rounding and the cast to uint64_t
    // lose nothing.
    if (!(scaled < kExact)) return false;
    const double whole = std::nearbyint(scaled);
    // For 27.5 the first pass rounds to 28, which does not read back; the second gives 275, and
    // 275 / 10 does.
    if (whole == 0 || whole / kScales[k] != magnitude) continue;
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, static_cast<uint64_t>(whole));
    int count = static_cast<int>(r.ptr - buf);
    // Must be set before trailing zeros are dropped: 1500 has point 4 and keeps it when its digits
    // shrink to "15".
    out.point = count - k;
    while (count > 1 && buf[count - 1] == '0') --count;
    std::memcpy(out.digits, buf, static_cast<size_t>(count));
    out.count = count;
    return true;
  }
  return false;
}

// Expects a finite value above zero; the callers deal with zero, the sign and non-finite values
// first. The general path takes apart scientific text: "1.5e-07" yields digits "15" and exponent
// -7.
ShortestDigits shortest_digits(double magnitude) {
  if (ShortestDigits quick; few_decimal_digits(magnitude, quick)) return quick;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific);
  ShortestDigits out;
  const char* p = buf;
  int exponent = 0;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') out.digits[out.count++] = *p;
  }
  if (p < r.ptr && *p == 'e') {
    ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = (*p++ == '-');
    int e = 0;
    for (; p < r.ptr; ++p) e = e * 10 + (*p - '0');
    exponent = negative ? -e : e;
  }
  while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
  // Scientific form has one digit before the point, while this form has none, hence the extra one:
  // 1.5e-07 is 0.15 x 10^-6.
  out.point = exponent + 1;
  return out;
}

// Writes the digits as a plain decimal; returns the number of chars written.
size_t write_plain(char* out, const ShortestDigits& d, bool point_zero) {
  char* p = out;
  // The three cases by example: "5" with point -1 gives "0.05", "15" with point 4 gives "1500",
  // and "275" with point 2 gives "27.5".
  if (d.point <= 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = 0; i < -d.point; ++i) *p++ = '0';
    std::memcpy(p, d.digits, static_cast<size_t>(d.count));
    p += d.count;
  } else if (d.point >= d.count) {
    std::memcpy(p, d.digits, static_cast<size_t>(d.count));
    p += d.count;
    for (int i = 0; i < d.point - d.count; ++i) *p++ = '0';
    // Only a whole value needs the added ".0"; the other two branches already write a decimal
    // point.
    if (point_zero) {
      *p++ = '.';
      *p++ = '0';
    }
  } else {
    std::memcpy(p, d.digits, static_cast<size_t>(d.point));
    p += d.point;
    *p++ = '.';
    std::memcpy(p, d.digits + d.point, static_cast<size_t>(d.count - d.point));
    p += d.count - d.point;
  }
  return static_cast<size_t>(p - out);
}

}  // namespace

size_t write_double_json(char* out, double value) {
  char* p = out;
  if (!std::isfinite(value)) {
    std::memcpy(p, "null", 4);
    return 4;
  }
  if (value == 0) {
    // Negative zero is not below 0, so only the sign bit tells it from zero, and "-0.0" keeps it.
    if (std::signbit(value)) *p++ = '-';
    std::memcpy(p, "0.0", 3);
    return static_cast<size_t>(p - out) + 3;
  }
  if (value < 0) *p++ = '-';
  double magnitude = std::fabs(value);
  ShortestDigits d = shortest_digits(magnitude);
  if (magnitude >= 1e-5 && magnitude < 1e16) {
    // Plain decimal: at most 17 digits and 5 leading zeros, or 16 digits before the point.
    return static_cast<size_t>(p - out) + write_plain(p, d, true);
  }
  *p++ = d.digits[0];
  if (d.count > 1) {
    *p++ = '.';
    std::memcpy(p, d.digits + 1, static_cast<size_t>(d.count - 1));
    p += d.count - 1;
  }
  *p++ = 'e';
  // Goes back to one digit before the point: 1.5e-7 has point -6, so the exponent written is -7.
  auto r = std::to_chars(p, out + kMaxDoubleJsonChars, d.point - 1);
  return static_cast<size_t>(r.ptr - out);
}

void append_double_json(std::string& out, double value) {
  char buf[kMaxDoubleJsonChars];
  out.append(buf, write_double_json(buf, value));
}

std::string double_to_json_text(double value) {
  std::string out;
  append_double_json(out, value);
  return out;
}

std::string double_to_display_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return std::signbit(value) ? "-0" : "0";
  std::string out;
  if (value < 0) out += '-';
  ShortestDigits d = shortest_digits(std::fabs(value));
  // Room for 324 leading zeros of the smallest subnormal, or 308 trailing ones of the largest.
  char buf[400];
  // With point_zero off, 150 is written "150" where the JSON form is "150.0".
  out.append(buf, write_plain(buf, d, false));
  return out;
}

std::string double_to_fixed_text(double value, int decimals) {
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return "NaN";
  return std::string(buf, r.ptr);
}

std::optional<int64_t> parse_i64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view digits = text;
  bool negative = false;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  // Checking each character first also refuses a second sign, as in "+-5".
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t magnitude = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) return std::nullopt;
  if (negative) {
    // The negative side reaches one further than the positive. 2^63 itself is returned as
    // INT64_MIN directly, because it cannot be cast to int64_t and then negated.
    if (magnitude > 9223372036854775808ULL) return std::nullopt;
    return magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<int64_t>(magnitude);
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(magnitude);
}

// A minus sign is refused, and so is a plus unless allow_plus is set. A value above the 64-bit
// range gives none.
std::optional<uint64_t> parse_u64(std::string_view text, bool allow_plus) {
  if (allow_plus && !text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_double(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::string_view body = text;
  // std::from_chars does not accept a leading plus, so it is taken off here.
  if (body[0] == '+') body.remove_prefix(1);
  if (body.empty() || body[0] == '+') return std::nullopt;
  double value = 0;
  auto r =
      std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != body.data() + body.size()) return std::nullopt;
  return value;
}

std::string grouped_digits(uint64_t value) {
  const std::string digits = uint_to_text(value);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in when the digits still to come are a multiple of three: in 1250 that is
    // before the 2. The i > 0 test keeps "125" from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string format_amount_minor(int64_t amount_minor) {
  // Unsigned, so that even the smallest int64_t has a magnitude to split.
  const uint64_t magnitude = unsigned_abs(amount_minor);
  std::string out;
  if (amount_minor < 0) out.push_back('-');
  out += grouped_digits(magnitude / 100);
  const uint64_t minor = magnitude % 100;
  if (minor != 0) {
    out.push_back('.');
    // Both digits are written, so 5 minor units give "0.05" and not "0.5".
    out.push_back(static_cast<char>('0' + minor / 10));
    out.push_back(static_cast<char>('0' + minor % 10));
  }
  return out;
}

}  // namespace loomaris::text
