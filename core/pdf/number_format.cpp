/*
 * Turns stored amounts, numbers and colour texts into what a document prints, building the strings
 * digit by digit or through the text helpers. The functions share no state and can be called in
 * any order.
 */
#include "pdf/number_format.hpp"

#include <cmath>

#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

std::string format_money_minor(int64_t amount_minor, std::string_view currency) {
  const uint64_t magnitude = text::unsigned_abs(amount_minor);
  const uint64_t minor = magnitude % 100;
  std::string out;
  // The sign comes from the amount, as the whole units can be 0: -5 prints "-0.05".
  if (amount_minor < 0) out.push_back('-');
  out += text::grouped_digits(magnitude / 100);
  out.push_back('.');
  out.push_back(static_cast<char>('0' + minor / 10));
  out.push_back(static_cast<char>('0' + minor % 10));
  if (!currency.empty()) {
    out.push_back(' ');
    out.append(currency);
  }
  return out;
}

std::string format_plain_integer(int64_t value) {
  return text::int_to_text(value);
}

std::string format_decimal_trimmed(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The bound keeps the conversion to a 64-bit integer exact; negative zero also leaves here, as
  // "0".
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    return text::int_to_text(text::saturating_double_to_i64(value));
  }
  // The "." stops the first loop, so zeros of the whole part stay: 1999.999 becomes "2000.00",
  // then "2000.", then "2000".
  std::string out = text::double_to_fixed_text(value, 2);
  while (!out.empty() && out.back() == '0') out.pop_back();
  while (!out.empty() && out.back() == '.') out.pop_back();
  // A small negative value rounds to zero: no sign on it.
  if (out == "-0") out = "0";
  return out;
}

std::optional<PdfColour> parse_hex_colour(std::string_view text) {
  std::string_view t = text::trim_unicode_ws(text);
  while (!t.empty() && t.front() == '#') t.remove_prefix(1);
  // Counted in bytes after trimming, so the three-digit short form is refused.
  if (t.size() != 6) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  double channel[3];
  for (size_t i = 0; i < 3; ++i) {
    int hi = digit(t[2 * i]);
    int lo = digit(t[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Scales to 0..1: "80" is 128, giving about 0.502.
    channel[i] = (hi * 16 + lo) / 255.0;
  }
  return PdfColour{channel[0], channel[1], channel[2]};
}

}  // namespace loomaris::pdf
