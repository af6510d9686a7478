// Numbers as text without the C locale (GTK sets the process locale at start-up).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace loomaris::text {

std::string int_to_text(int64_t value);
std::string uint_to_text(uint64_t value);

// Decimal digits with "," between groups of three counted from the right.
std::string grouped_digits(uint64_t value);

// An amount in minor units without a currency sign: "-" before a negative
// amount, the whole units grouped by three, then "." and two minor digits only
// when they are not zero (125000 gives "1,250", 125050 "1,250.50").
std::string format_amount_minor(int64_t amount_minor);

// A double as the canonical JSON writer writes it: the shortest digits that read
// back as the same value, ".0" after a whole value, plain decimal for
// 1e-5 <= |x| < 1e16 and exponent form outside (1e16, 1.5e-7); non-finite gives "null".
std::string double_to_json_text(double value);
// Appends the same text to `out`.
void append_double_json(std::string& out, double value);
// Writes the same text at `out`, which must have room for kMaxDoubleJsonChars; returns its length.
inline constexpr size_t kMaxDoubleJsonChars = 32;
size_t write_double_json(char* out, double value);

// A double as a plain shortest decimal with no exponent and no ".0" for whole
// values (150, 150.5, 0.000001); "NaN", "inf", "-inf" for the non-finite.
std::string double_to_display_text(double value);

// A double with a fixed number of decimals, rounded half to even on the binary value.
std::string double_to_fixed_text(double value, int decimals);

// Strict decimal readers: the whole text must be the number (optional sign for
// the signed form, digits only; nothing trimmed).
std::optional<int64_t> parse_i64(std::string_view text);
std::optional<uint64_t> parse_u64(std::string_view text, bool allow_plus = false);
// A decimal floating value (digits, optional point, optional exponent); the whole text.
std::optional<double> parse_double(std::string_view text);

}  // namespace loomaris::text
