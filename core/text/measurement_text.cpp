/*
 * Reads a typed measurement into a number, keeping the typed form when it was a fraction. The
 * entry point trims blanks and takes off the sign, then read_body tries the unsigned forms in
 * turn: a lone glyph, a whole number, a decimal, a slash fraction, and a whole number with a
 * fraction. The helpers check the digits themselves before converting, so exponents and stray
 * characters never reach the number parser.
 */
#include "text/measurement_text.hpp"

#include <charconv>
#include <cmath>

namespace loomaris::text {

namespace {

// The two parts are kept apart, not as a quotient, so that a glyph after a whole number passes
// through the same proper-fraction test as "n/d".
struct VulgarFraction {
  std::string_view glyph;
  double numerator;
  double denominator;
};

constexpr VulgarFraction kVulgarFractions[] = {
    {"½", 1, 2}, {"⅓", 1, 3}, {"⅔", 2, 3}, {"¼", 1, 4}, {"¾", 3, 4}, {"⅕", 1, 5},
    {"⅖", 2, 5}, {"⅗", 3, 5}, {"⅘", 4, 5}, {"⅙", 1, 6}, {"⅚", 5, 6}, {"⅐", 1, 7},
    {"⅛", 1, 8}, {"⅜", 3, 8}, {"⅝", 5, 8}, {"⅞", 7, 8}, {"⅑", 1, 9}, {"⅒", 1, 10},
};

bool is_space(char c) {
  return c == ' ' || c == '\t';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view trim_spaces(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Counts ASCII digits only, so a glyph such as "½" ends the whole number in "27½".
size_t leading_digits(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  return n;
}

// Digits (and at most one inner point) as a finite double; the whole text.
std::optional<double> decimal_value(std::string_view s) {
  double value = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::fixed);
  // Digits too many for a double report a range error here and give none.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

struct Fraction {
  double numerator;
  double denominator;
};

const VulgarFraction* vulgar_fraction(std::string_view s) {
  for (const auto& v : kVulgarFractions) {
    if (s == v.glyph) return &v;
  }
  return nullptr;
}

// "n/d" with digits on both sides and a denominator that is not 0; the whole text.
std::optional<Fraction> slash_fraction(std::string_view s) {
  const size_t n = leading_digits(s);
  if (n == 0 || n >= s.size() || s[n] != '/') return std::nullopt;
  const std::string_view den = s.substr(n + 1);
  if (den.empty() || leading_digits(den) != den.size()) return std::nullopt;
  auto numerator = decimal_value(s.substr(0, n));
  auto denominator = decimal_value(den);
  if (!numerator || !denominator || *denominator == 0) return std::nullopt;
  return Fraction{*numerator, *denominator};
}

// The unsigned body: the value, and whether a fraction was part of it.
std::optional<std::pair<double, bool>> read_body(std::string_view s) {
  // The glyph is compared with the whole body, so "½" matches here but "27½" goes on to the
  // digits.
  if (auto v = vulgar_fraction(s)) return std::pair{v->numerator / v->denominator, true};
  const size_t whole_digits = leading_digits(s);
  if (whole_digits == 0) return std::nullopt;
  const std::string_view rest = s.substr(whole_digits);
  if (rest.empty()) {
    if (auto v = decimal_value(s)) return std::pair{*v, false};
    return std::nullopt;
  }
  if (rest.front() == '.') {
    const std::string_view decimals = rest.substr(1);
    if (decimals.empty() || leading_digits(decimals) != decimals.size()) return std::nullopt;
    if (auto v = decimal_value(s)) return std::pair{*v, false};
    return std::nullopt;
  }
  // A fraction standing alone may be improper: "3/2" reads as 1.5, though "27 3/2" is refused
  // below.
  if (rest.front() == '/') {
    auto f = slash_fraction(s);
    if (!f) return std::nullopt;
    return std::pair{f->numerator / f->denominator, true};
  }
  // A whole number and a proper fraction: "27 1/2", "27-1/2", "27½", "27 ½".
  auto whole = decimal_value(s.substr(0, whole_digits));
  if (!whole) return std::nullopt;
  std::string_view part = rest;
  bool separated = false;
  // Just one hyphen is taken and no blanks after it: "27-1/2" is read, "27 - 1/2" is not.
  if (part.front() == '-') {
    part.remove_prefix(1);
    separated = true;
  } else {
    while (!part.empty() && is_space(part.front())) {
      part.remove_prefix(1);
      separated = true;
    }
  }
  std::optional<Fraction> f;
  if (auto v = vulgar_fraction(part)) {
    f = Fraction{v->numerator, v->denominator};
  } else if (separated) {
    f = slash_fraction(part);
  }
  // For "27 1/2" the parts are 1 and 2, which pass, and the result is 27 + 0.5.
  if (!f || f->numerator >= f->denominator) return std::nullopt;
  return std::pair{*whole + f->numerator / f->denominator, true};
}

}  // namespace

std::optional<MeasurementText> read_measurement_text(std::string_view text) {
  const std::string_view trimmed = trim_spaces(text);
  std::string_view body = trimmed;
  bool negative = false;
  if (!body.empty() && (body.front() == '-' || body.front() == '+')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  auto read = read_body(body);
  if (!read || !std::isfinite(read->first)) return std::nullopt;
  MeasurementText out;
  // The sign is applied after the fraction is added, so "-27 1/2" is -27.5 and not -26.5.
  out.value = negative ? -read->first : read->first;
  if (read->second) out.display = std::string(trimmed);
  return out;
}

}  // namespace loomaris::text
