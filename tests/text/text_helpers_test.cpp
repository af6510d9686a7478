/*
 * Checks the text helpers against tables of inputs and expected outputs: trimming, UTF-8 limits,
 * file stems, case mapping, quoting and number text. The JSON form of doubles is instead compared
 * with a second, slower derivation, plain_from_scientific, over chosen and random values. The
 * random values come from a fixed seed, so a failure repeats on the next run.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/workspace_folder.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris {
namespace {

TEST(TextHelpers, UnicodeWhiteSpaceTrimming) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  x ", "x"},
      {"\t\n\v\f\r x y \u0085", "x y"},
      {"\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000x\u3000", "x"},
      {"\u200bx\u200b", "\u200bx\u200b"},  // zero-width space is not white space
      {"   ", ""},
      {"", ""},
      {"৳", "৳"},
  };
  for (const auto& c : cases) EXPECT_EQ(text::trim_unicode_ws(c.in), c.out) << c.in;
  EXPECT_TRUE(text::is_blank("\u00a0 \t"));
  EXPECT_FALSE(text::is_blank("\u00a0.\t"));
}

TEST(TextHelpers, CodePointsAndUtf8) {
  // The four characters take 1, 3, 3 and 4 bytes, so counting bytes would give 11.
  EXPECT_EQ(text::count_code_points("a৳◆😀"), 4u);
  EXPECT_EQ(text::prefix_code_points("a৳◆😀", 2), "a৳");
  EXPECT_TRUE(text::is_valid_utf8("a৳◆😀"));
  // In order: a byte that UTF-8 never uses, a lead byte without its continuation, the surrogate
  // U+D800, an overlong slash, and U+110000, one past the last code point.
  for (const char* bad : {"\xff", "\xc3", "\xed\xa0\x80", "\xc0\xaf", "\xf4\x90\x80\x80"}) {
    EXPECT_FALSE(text::is_valid_utf8(bad)) << bad;
  }
  // The text is 1 + 3 bytes long: offset 1 starts the second character, 2 lies inside it, and 4 is
  // the end, which counts as a boundary.
  EXPECT_TRUE(text::is_char_boundary("a৳", 1));
  EXPECT_FALSE(text::is_char_boundary("a৳", 2));
  EXPECT_TRUE(text::is_char_boundary("a৳", 4));
}

// A file name made from user text keeps within its bound and never ends in
// half a character.
TEST(TextHelpers, FileStemsCutOnACharacterBoundary) {
  // The bound is 120 bytes: 119 letters and a two-byte "é" make 121. The tail is kept whole and
  // only the user's part is cut, so "-v1" leaves room for 117 letters.
  const std::string a119(119, 'a');
  struct Case {
    std::string user_part;
    std::string tail;
    std::string stem;
  } cases[] = {
      {"Invoice-SO-12", "", "Invoice-SO-12"},
      {std::string(300, 'x'), "", std::string(kMaxFileStemBytes, 'x')},
      // The two bytes of "é" would straddle the bound: both go.
      {a119 + "\u00e9", "", a119},
      {a119 + "\u00e9", "-v1", std::string(117, 'a') + "-v1"},
      {"\u0986\u09af\u09bc\u09c7\u09b6\u09be", "-commercial-3fa9c2d4",
       "\u0986\u09af\u09bc\u09c7\u09b6\u09be-commercial-3fa9c2d4"},
      // The three-byte letters of a long Bengali name: cut after a whole one.
      {[] {
         std::string s;
         for (int i = 0; i < 50; ++i) s += "\u0986";
         return s;
       }(),
       "-x",
       [] {
         std::string s;
         // The tail takes 2 of the 120 bytes and leaves 118: 39 letters are 117 bytes, and a 40th
         // would need 120.
         for (int i = 0; i < 39; ++i) s += "\u0986";
         return s + "-x";
       }()},
  };
  for (const Case& c : cases) {
    const std::string stem = file_stem_within_limit(c.user_part, c.tail);
    EXPECT_EQ(stem, c.stem) << c.user_part;
    EXPECT_LE(stem.size(), kMaxFileStemBytes);
    EXPECT_TRUE(text::is_valid_utf8(stem));
  }
  // "é" fills the third and fourth bytes, so a limit of 3 would split it and the result stops at
  // 2.
  EXPECT_EQ(text::prefix_bytes_on_boundary("ab\u00e9", 3), "ab");
  EXPECT_EQ(text::prefix_bytes_on_boundary("ab\u00e9", 4), "ab\u00e9");
}

TEST(TextHelpers, CaseMapping) {
  // The ASCII helpers leave letters outside ASCII as they are, which is also why "É" and "é" do
  // not compare equal below.
  EXPECT_EQ(text::ascii_lower("PM Ünïcode"), "pm Ünïcode");
  EXPECT_EQ(text::ascii_upper("ceo ß"), "CEO ß");
  EXPECT_TRUE(text::ascii_iequals("Project Manager", "project MANAGER"));
  EXPECT_FALSE(text::ascii_iequals("É", "é"));
  // Full Unicode mapping can change the length: "İ" becomes an i followed by a combining dot, and
  // "ß" becomes two letters.
  EXPECT_EQ(text::unicode_lower("ÉCOLE İ"), "école i̇");
  EXPECT_EQ(text::unicode_upper("straße"), "STRASSE");
}

TEST(TextHelpers, QuotedUserValues) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Senior", R"("Senior")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"t\tr\rn\n", R"("t\tr\rn\n")"},
      {"\x01\x7f", R"("\u{1}\u{7f}")"},
      {"x\u00a0y\u200b", R"("x\u{a0}y\u{200b}")"},
      {"ৎ ৳", "\"ৎ ৳\""},
  };
  for (const auto& c : cases) EXPECT_EQ(text::quote_value(c.in), c.out) << c.in;
  // The explicit length is needed because a C string would end at the zero byte.
  EXPECT_EQ(text::quote_value(std::string("a\0b", 3)), R"("a\0b")");
}

TEST(TextHelpers, NumbersWithoutTheLocale) {
  struct Case {
    double v;
    const char* display;
  } cases[] = {{150, "150"},
               {150.5, "150.5"},
               {-0.25, "-0.25"},
               {1e-6, "0.000001"},
               {1e20, "100000000000000000000"},
               {0.1 + 0.2, "0.30000000000000004"}};
  for (const auto& c : cases) EXPECT_EQ(text::double_to_display_text(c.v), c.display);
  EXPECT_EQ(text::double_to_fixed_text(2.5, 2), "2.50");
  // The lowest value has no positive counterpart in 64 bits, so parsing the digits first and
  // negating afterwards would overflow.
  EXPECT_EQ(text::parse_i64("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(text::parse_i64("--1"), std::nullopt);
  // A leading plus is accepted only when the second argument asks for it.
  EXPECT_EQ(text::parse_u64("+5", true), 5u);
  EXPECT_EQ(text::parse_u64("+5"), std::nullopt);
  EXPECT_EQ(text::parse_double("2.5e3"), 2500.0);
  EXPECT_EQ(text::parse_double("2,5"), std::nullopt);
}

// The JSON form of a double from the shortest scientific digits the standard
// library finds, laid out plain with ".0" on whole values: what every writer
// of a sealed document relies on, worked out the long way.
std::string plain_from_scientific(double v) {
  char buf[64];
  // Without a precision, to_chars gives the fewest digits that read back as the same double:
  // 1200.5 becomes "1.2005e+03". The sign is left out here and added further down.
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string text(buf, r.ptr);
  const size_t e = text.find('e');
  std::string digits;
  for (size_t i = 0; i < e; ++i) {
    if (text[i] != '.') digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The place of the decimal point, counted from the first digit. For 1200.5 the digits are 12005
  // and the exponent is 3, so the point comes after 4 digits.
  const int point = std::stoi(text.substr(e + 1)) + 1;
  const int count = static_cast<int>(digits.size());
  std::string out = v < 0 ? "-" : "";
  if (point <= 0) {
    // For 1e-5 the digits are "1" and point is -4, so four zeros follow "0." and give 0.00001.
    out += "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (point >= count) {
    // For 1200 the digits are "12" and point is 4, so two zeros are put back and the text is
    // 1200.0.
    out += digits + std::string(static_cast<size_t>(point - count), '0') + ".0";
  } else {
    out += digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
  }
  return out;
}

// Values with few decimals take a quicker road to their digits: the same text
// as the long way, for whole numbers up to 2^53, prices and measurements of
// up to four decimals, halves that round either way, values that only look
// short (0.1 + 0.2) and any bit pattern in the plain range.
TEST(TextHelpers, DoublesWithFewDecimalsWriteTheirShortestDigits) {
  std::vector<double> values = {1,
                                10,
                                1200,
                                1200.5,
                                0.05,
                                0.1,
                                0.3,
                                0.1 + 0.2,
                                2.675,
                                1e-5,
                                1.5e-5,
                                0.00015,
                                123.4567,
                                99.99,
                                0.0001,
                                4503599627370495.5,
                                9007199254740991.0,
                                9007199254740992.0,
                                9.999999999999998e15};
  std::mt19937_64 random(50);
  for (int i = 0; i < 20000; ++i) {
    const double scale[] = {1, 10, 100, 1000, 10000, 100000};
    // The six divisors take turns, giving values below 100 million with up to five decimals.
    values.push_back(static_cast<double>(random() % 100000000) / scale[i % 6]);
    uint64_t bits = random();
    double any = 0;
    std::memcpy(&any, &bits, sizeof any);
    // Random bits may also form a NaN, an infinity or a magnitude outside the plain range; those
    // are skipped because the reference only writes the plain layout.
    if (std::isfinite(any) && std::fabs(any) >= 1e-5 && std::fabs(any) < 1e16)
      values.push_back(any);
  }
  for (double v : values) {
    for (double signed_v : {v, -v}) {
      // The remainder above can be 0, and the reference takes its sign from v < 0, which cannot
      // tell -0 from 0.
      if (signed_v == 0) continue;
      ASSERT_EQ(text::double_to_json_text(signed_v), plain_from_scientific(signed_v))
          << std::hexfloat << signed_v;
    }
  }
}

// The last two digits are the minor units and vanish when both are zero: 125000 gives 1,250 but
// 125050 gives 1,250.50. The lowest 64-bit value is included because its magnitude does not fit
// the signed type.
TEST(TextHelpers, AmountsInMinorUnits) {
  struct Case {
    int64_t minor;
    const char* text;
  } cases[] = {{0, "0"},
               {5, "0.05"},
               {125000, "1,250"},
               {125050, "1,250.50"},
               {100001, "1,000.01"},
               {-250000, "-2,500"},
               {99999, "999.99"},
               {100000000, "1,000,000"},
               {INT64_MIN, "-92,233,720,368,547,758.08"}};
  for (const auto& c : cases) EXPECT_EQ(text::format_amount_minor(c.minor), c.text) << c.minor;
}

}  // namespace
}  // namespace loomaris
