// Money, measured numbers and hex colours.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/number_format.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::pdf {
namespace {

TEST(FormatMoneyMinor, GroupsWholeUnitsAndKeepsTwoMinorDigits) {
  struct Case {
    int64_t amount;
    const char* currency;
    const char* text;
  };
  // Amounts count minor units, so the last two digits follow the point: 5 must be padded to 0.05,
  // and 100000 is the first amount here with a group separator. The int64_t minimum has no
  // positive counterpart in its type, so negating it before formatting would overflow.
  const Case cases[] = {
      {0, "", "0.00"},
      {5, "", "0.05"},
      {-5, "", "-0.05"},
      {99999, "", "999.99"},
      {100000, "", "1,000.00"},
      {123456789, "BDT", "1,234,567.89 BDT"},
      {-123456789, "USD", "-1,234,567.89 USD"},
      {std::numeric_limits<int64_t>::min(), "", "-92,233,720,368,547,758.08"},
      {std::numeric_limits<int64_t>::max(), "", "92,233,720,368,547,758.07"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_money_minor(c.amount, c.currency), c.text);
  EXPECT_EQ(format_money_minor(1234), "12.34");
}

TEST(FormatDecimalTrimmed, WholeNumbersAndTrimmedDecimals) {
  struct Case {
    double value;
    const char* text;
  };
  // Two decimals are rounded first, then trailing zeros go: 2.999 becomes 3.00 and then 3, while
  // the inner zero of 12.05 stays.
  const Case cases[] = {
      {12.0, "12"},
      {12.5, "12.5"},
      {12.05, "12.05"},
      {2.999, "3"},
      {-3.0, "-3"},
      {-0.0, "0"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1000000000000000"},
      {0.004, "0"},
      // Small negative values round to zero and print without a sign.
      {-0.004, "0"},
      {-0.001, "0"},
      {-0.25, "-0.25"},
      {-1.5, "-1.5"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_decimal_trimmed(c.value), c.text) << c.value;
  EXPECT_EQ(format_plain_integer(-42), "-42");
  EXPECT_EQ(format_plain_integer(1234567), "1234567");
}

TEST(ParseHexColour, SixHexDigitsOnly) {
  // Outer spaces, a repeated # and mixed case are accepted; 0x80 is 128, hence 128 / 255 for
  // green.
  auto colour = parse_hex_colour("  ##Ff8000 ");
  ASSERT_TRUE(colour);
  EXPECT_DOUBLE_EQ(colour->r, 1.0);
  EXPECT_DOUBLE_EQ(colour->g, 128 / 255.0);
  EXPECT_DOUBLE_EQ(colour->b, 0.0);
  EXPECT_TRUE(parse_hex_colour("00ff00"));
  EXPECT_TRUE(parse_hex_colour("#00FF00"));
  for (const char* bad : {"#fff", "#ff000080", "#+f0000", "#gg0000", "", "#", "#ff00\u00e9"}) {
    EXPECT_FALSE(parse_hex_colour(bad)) << bad;
  }
}

TEST(CheckedArithmetic, ConversionsSaturateAndNeverOverflow) {
  EXPECT_EQ(text::saturating_double_to_i64(std::nan("")), 0);
  EXPECT_EQ(text::saturating_double_to_i64(1e300), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(text::saturating_double_to_i64(-1e300), std::numeric_limits<int64_t>::min());
  // This is 2^63, one above the int64_t maximum. That maximum itself rounds to 2^63 as a double,
  // so a plain greater-than test against it would let this value reach an undefined cast.
  EXPECT_EQ(text::saturating_double_to_i64(9223372036854775808.0),
            std::numeric_limits<int64_t>::max());
  EXPECT_EQ(text::saturating_double_to_i64(-9223372036854775808.0),
            std::numeric_limits<int64_t>::min());
  // Truncation is toward zero; rounding down would give -3.
  EXPECT_EQ(text::saturating_double_to_i64(-2.9), -2);
  EXPECT_EQ(text::unsigned_abs(std::numeric_limits<int64_t>::min()), uint64_t{1} << 63);
  EXPECT_EQ(text::unsigned_abs(-7), 7u);
  // Three times half of SIZE_MAX does not fit in size_t, so the result is empty instead of a
  // wrapped product.
  EXPECT_FALSE(text::checked_mul(SIZE_MAX / 2, 3));
  EXPECT_EQ(text::checked_mul(6, 7), std::optional<size_t>(42));
}

}  // namespace
}  // namespace loomaris::pdf
