// WinAnsi encoding, Helvetica widths, wrapping, breaking and ellipses.
#include <gtest/gtest.h>

#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {
namespace {

using Lines = std::vector<std::string>;

TEST(WinAnsi, EachCharacterBecomesOneByte) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  const Case cases[] = {
      {"Ab 1~", "Ab 1~"},
      {"\u00e9", "\xE9"},            // e acute
      {"\u2013\u2014", "\x96\x97"},  // en and em dash
      {"\u00d7\u00b1\u00b7", "\xD7\xB1\xB7"},
      {"\u2026", "\x85"},  // ellipsis
      {"\u2192", ">"},     // rightwards arrow
      {"\u2018\u2019\u201c\u201d\u2022", "\x91\x92\x93\x94\x95"},
      {"a\tb\nc\rd", "a b c d"},
      {"\u0985", "?"},  // a Bengali letter
      {"\x7F\x01", "??"},
      {"\U0001F600", "?"},
      // The code page's own characters above ASCII, once printed as "?".
      {"\u20ac", "\x80"},
      {"\u2122", "\x99"},
      {"\u0152\u0153", "\x8C\x9C"},
      {"\u0160\u0161\u017d\u017e\u0178", "\x8A\x9A\x8E\x9E\x9F"},
      {"\u0192\u2030\u2039\u203a\u2020\u2021", "\x83\x89\x8B\x9B\x86\x87"},
      {"\u201a\u201e\u02c6\u02dc", "\x82\x84\x88\x98"},
      {"\u00a0", "\xA0"},      // no-break space
      {"\u0080\u0081", "??"},  // C1 controls are not characters of the page
  };
  for (const Case& c : cases) EXPECT_EQ(encode_winansi(c.text), c.bytes) << c.text;
}

TEST(WinAnsi, WidthsComeFromTheHelveticaTable) {
  EXPECT_DOUBLE_EQ(measure_text_width("Hello", false, 10), 22.78);
  EXPECT_NEAR(measure_text_width("Hello", true, 10), 23.2356, 1e-9);
  EXPECT_DOUBLE_EQ(measure_text_width("'", false, 1000), 222);
  EXPECT_DOUBLE_EQ(measure_text_width("`", false, 1000), 222);
  EXPECT_DOUBLE_EQ(measure_text_width("@MW|{~", false, 1000), 1015 + 833 + 944 + 260 + 334 + 584);
  EXPECT_DOUBLE_EQ(measure_text_width("\u2014\u00e9", false, 1000), 556 * 2);
  // A control character is printed "?" and measured as one; the table's 278 for
  // low bytes only applies to bytes measured directly.
  EXPECT_DOUBLE_EQ(measure_text_width("\x01", false, 1000), 556);
  EXPECT_DOUBLE_EQ(measure_winansi_width("\x01\x7F", false, 1000), 2 * 278);
  EXPECT_DOUBLE_EQ(measure_text_width("", true, 12), 0);
  // Ten characters at 7.5 pt with tracking 0.1: 6.75 more than the plain width.
  EXPECT_NEAR(
      spaced_text_width("ABCDEFGHIJ", true, 7.5, 0.1) - measure_text_width("ABCDEFGHIJ", true, 7.5),
      6.75, 1e-9);
  EXPECT_DOUBLE_EQ(spaced_text_width("A", true, 7.5, 0.1), measure_text_width("A", true, 7.5));
}

TEST(WrapTextLines, HeaderWordsStayWhole) {
  double two_words = spaced_text_width("SIZE CODE", true, 7.5, 0.1);
  EXPECT_EQ(wrap_text_lines("SIZE CODE", 7.5, 0.1, two_words), (Lines{"SIZE CODE"}));
  EXPECT_EQ(wrap_text_lines("SIZE CODE", 7.5, 0.1, two_words - 0.01), (Lines{"SIZE", "CODE"}));
  EXPECT_EQ(wrap_text_lines("MEASUREMENT", 7.5, 0.1, 5), (Lines{"MEASUREMENT"}));
  EXPECT_EQ(wrap_text_lines("", 7.5, 0.1, 50), (Lines{""}));
  EXPECT_EQ(wrap_text_lines(" \t\u00a0 ", 7.5, 0.1, 50), (Lines{""}));
  EXPECT_EQ(wrap_text_lines("  A \u2003 B  ", 7.5, 0.1, 500), (Lines{"A B"}));
}

TEST(BreakTextLines, LineFeedsWordsAndLongWords) {
  const double w10 = measure_text_width("0123456789", false, 10);  // 55.6
  struct Case {
    const char* text;
    double width;
    Lines lines;
  };
  const Case cases[] = {
      {"", 100, {""}},
      {"one\n\ntwo", 100, {"one", "", "two"}},
      {"word\n", 100, {"word", ""}},
      {"a  b\r\nc", 100, {"a b", "c"}},
      {"0123456789 0123456789", w10, {"0123456789", "0123456789"}},
      // A leading word too wide is cut into the longest fitting prefixes; the
      // rest goes on with the next words.
      {"012345678901234 56", w10, {"0123456789", "01234 56"}},
      // The same word after another word is cut the same way (it once moved
      // whole to the next line and ran into the next column).
      {"ab 012345678901234", w10, {"ab", "0123456789", "01234"}},
      // Nothing fits: one character per line.
      {"MMM", 1, {"M", "M", "M"}},
      // A prefix never ends inside a multi-byte character.
      {"\u00e9\u00e9\u00e9\u00e9",
       measure_text_width("\u00e9\u00e9", false, 10),
       {"\u00e9\u00e9", "\u00e9\u00e9"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(break_text_lines(c.text, false, 10, c.width), c.lines) << c.text;
  }
  // A 40-character word in a 50-point cell: every line fits.
  Lines cut = break_text_lines(std::string(40, 'x'), true, 8.5, 50 - 16);
  ASSERT_GT(cut.size(), 1u);
  std::string joined;
  for (const auto& line : cut) {
    EXPECT_LE(measure_text_width(line, true, 8.5), 34);
    joined += line;
  }
  EXPECT_EQ(joined, std::string(40, 'x'));
}

TEST(Ellipsis, TextsShortenedToFit) {
  EXPECT_EQ(fit_text_with_ellipsis("Style Overview", true, 7.5, 500), "Style Overview");
  EXPECT_EQ(fit_text_with_ellipsis("Style Overview", true, 7.5, 1), "\u2026");
  // "Sty" + ellipsis fits, "Styl" + ellipsis does not.
  double sty = measure_text_width("Sty\u2026", false, 10);
  EXPECT_EQ(fit_text_with_ellipsis("Style", false, 10, sty), "Sty\u2026");
  // Whole characters only, and a blank before the ellipsis is kept.
  double a_blank = measure_text_width("\u00e9 \u2026", false, 10);
  EXPECT_EQ(fit_text_with_ellipsis("\u00e9 \u00e9\u00e9\u00e9", false, 10, a_blank),
            "\u00e9 \u2026");

  EXPECT_EQ(ellipsize_label("SIZE", 0.06, 100), "SIZE");
  EXPECT_EQ(ellipsize_label("SIZE", 0.06, 0.5), "\u2026");
  double label = spaced_text_width("COLOUR\u2026", true, 7, 0.06);
  EXPECT_EQ(ellipsize_label("COLOURWAY", 0.06, label), "COLOUR\u2026");
  EXPECT_EQ(ellipsize_label("COLOURWAY", 0.06, label - 0.01), "COLOU\u2026");
}

TEST(ContinuedSuffix, MarksAreStrippedNeverDoubled) {
  EXPECT_EQ(strip_continued_suffix("Style Overview"), "Style Overview");
  EXPECT_EQ(strip_continued_suffix("Style Overview (continued)"), "Style Overview");
  EXPECT_EQ(strip_continued_suffix("Style Overview (continued) (continued)  "), "Style Overview");
  EXPECT_EQ(strip_continued_suffix("Overview(continued)"), "Overview");
  EXPECT_EQ(strip_continued_suffix("  lead kept "), "  lead kept");
  EXPECT_EQ(strip_continued_suffix("(continued)"), "");
}

}  // namespace
}  // namespace loomaris::pdf
