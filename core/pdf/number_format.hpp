// The texts that documents print for stored values: money in minor units,
// measured numbers, plain integers, colour hex texts and the main-fabric test.
// Money is printed only through format_money_minor and measured numbers only
// through format_decimal_trimmed. Nothing here goes through the C locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pdf/document.hpp"

namespace loomaris::pdf {

// "-1,234,567.89 BDT": a sign for a negative amount, the whole units grouped
// by three with ",", two minor digits, then a blank and the currency code when
// one is given. The smallest 64-bit amount is printed exactly.
std::string format_money_minor(int64_t amount_minor, std::string_view currency = {});

// Decimal digits with "-" before a negative value; no grouping.
std::string format_plain_integer(int64_t value);

// A whole number below 1e15 in magnitude as an integer; any other value with
// two decimals, trailing "0"s and then a trailing "." removed. A value that
// rounds to zero prints "0", never "-0". NaN and infinities as "NaN", "inf", "-inf".
std::string format_decimal_trimmed(double value);

// The colour of a "#RRGGBB" text (white space around and any number of
// leading "#" allowed; hexadecimal digits of either case), or none.
std::optional<PdfColour> parse_hex_colour(std::string_view text);

}  // namespace loomaris::pdf
