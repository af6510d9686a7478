/*
 * Pins down the exact text the JSON writer produces, since a change of one byte in it counts as a
 * failure here. Numbers, escapes, ill-formed UTF-8, key order and indentation are compared with
 * literal texts. Two further checks use an independent source: a plain byte-by-byte escaper
 * written in the test, and Python's own json module run as a separate process. The strict reader
 * supplies some of the input values and also reads output back, so a fault in it can show up as a
 * failure in this file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"
#include "text/lossy_utf8.hpp"

namespace loomaris {
namespace {

// Doubles are written in plain decimals from 1e-5 up to just below 1e16 and with an exponent
// outside that: 1e-5 gives 0.00001 but 9.99e-6 keeps its exponent. A whole double in the plain
// range ends in .0, which tells 0.0 from the integer 0. NaN and infinity have no JSON form and
// become null. Integers cover both the lowest int64_t and the highest uint64_t.
TEST(CanonicalWriter, NumberForms) {
  struct Case {
    Json value;
    const char* text;
  } cases[] = {
      {Json(160.0), "160.0"},
      {Json(0.0), "0.0"},
      {Json(-0.0), "-0.0"},
      {Json(1.5), "1.5"},
      {Json(-2.25), "-2.25"},
      {Json(0.1), "0.1"},
      {Json(0.1 + 0.2), "0.30000000000000004"},
      {Json(1e-5), "0.00001"},
      {Json(1.5e-5), "0.000015"},
      {Json(9.99e-6), "9.99e-6"},
      {Json(1.5e-7), "1.5e-7"},
      {Json(1e16), "1e16"},
      {Json(1.25e16), "1.25e16"},
      {Json(9999999999999998.0), "9999999999999998.0"},
      {Json(123456789012.5), "123456789012.5"},
      {Json(1e300), "1e300"},
      {Json(-1e-300), "-1e-300"},
      {Json(5e-324), "5e-324"},
      {Json(std::numeric_limits<double>::max()), "1.7976931348623157e308"},
      {Json(std::nan("")), "null"},
      {Json(std::numeric_limits<double>::infinity()), "null"},
      {Json(int64_t{0}), "0"},
      {Json(int64_t{-42}), "-42"},
      {Json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {Json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
  };
  for (const auto& c : cases) EXPECT_EQ(json::to_compact(c.value), c.text) << c.text;
}

TEST(CanonicalWriter, EveryDoubleFormReadsBackExactly) {
  // The values lie on both sides of the two switches to exponent form, and 1e-310 is a subnormal
  // double.
  const double values[] = {0.1, 2.0 / 3.0, 1e-5, 9.99e-6, 1e16, 123.456, 6.02214076e23, 1e-310};
  for (double v : values) {
    Json back = json::parse_strict(json::to_compact(Json(v)));
    // Had 1e16 been read back as an integer, the comparison below could still pass, so the type is
    // checked first.
    ASSERT_TRUE(back.is_number_float());
    // Exact equality is meant: the text must carry enough digits to give back the same double, not
    // one close to it.
    EXPECT_EQ(back.get<double>(), v);
  }
}

TEST(CanonicalWriter, StringEscapes) {
  struct Case {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"a/b", R"("a/b")"},
      {"\x7f", "\"\x7f\""},
      {"৳ — ◆ é", "\"৳ — ◆ é\""},
  };
  for (const auto& c : cases) EXPECT_EQ(json::to_compact(Json(c.in)), c.out);
}

// Text leaves valid UTF-8: each byte that starts no well-formed sequence
// becomes U+FFFD, as the lossy reader mends it; well-formed text, however close
// to the edges of the ranges, is copied unchanged.
TEST(CanonicalWriter, IllFormedUtf8BecomesReplacementCharacters) {
  // The three UTF-8 bytes of U+FFFD. One is written per bad byte, not per broken sequence: E2 82
  // followed by z gives two of them and then z.
  const std::string fffd = "\xef\xbf\xbd";
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xff", fffd},
      {"\x80", fffd},
      {"a\xe2\x82", "a" + fffd + fffd},  // cut short
      {"\xe2\x82z", fffd + fffd + "z"},
      {"\xc0\xaf", fffd + fffd},                        // overlong "/"
      {"\xed\xa0\x80", fffd + fffd + fffd},             // an encoded surrogate
      {"\xf4\x90\x80\x80", fffd + fffd + fffd + fffd},  // above U+10FFFF
      {"\xf5", fffd},
      {"\xc3\xa9\xff\"\n", "\xc3\xa9" + fffd + "\\\"\\n"},  // escapes still apply after
      {"\t\xfe\xe0\xa6\xb3", "\\t" + fffd + "\xe0\xa6\xb3"},
      // Well-formed at the edges: U+0080, U+07FF, U+D7FF, U+E000, U+FFFF, U+10000, U+10FFFF.
      {"\xc2\x80\xdf\xbf\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf",
       "\xc2\x80\xdf\xbf\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    std::string expected = "\"" + c.out + "\"";
    EXPECT_EQ(json::to_compact(Json(c.in)), expected) << c.in;
    // Writing the raw text and writing the text mended beforehand must give the same result, which
    // ties the writer to to_utf8_lossy.
    EXPECT_EQ(json::to_compact(Json(c.in)), json::to_compact(Json(text::to_utf8_lossy(c.in))));
    EXPECT_EQ(json::to_pretty(Json::array({c.in})), "[\n  " + expected + "\n]");
    std::string appended = "x";
    // The function adds to the string it is given; the x in front must survive.
    json::append_string_literal(appended, c.in);
    EXPECT_EQ(appended, "x" + expected);
  }
  // Names too, and the text reads back.
  Json named = Json::object();
  // Both the name and the value end in a bad byte, as names have to be mended as well.
  named["k\xff"] = "v\xc3";
  std::string text = json::to_compact(named);
  EXPECT_EQ(text, "{\"k" + fffd + "\":\"v" + fffd + "\"}");
  EXPECT_TRUE(json::try_parse_strict(text));
}

// Plain texts are copied in blocks and the rest escaped byte by byte: the two
// must agree for every byte at every position of texts up to a few blocks long,
// on a background of the plain bytes nearest to those that need a look.
TEST(CanonicalWriter, EveryByteAtEveryPositionIsWrittenAlike) {
  // The slow model to compare with: it mends the whole text first and then escapes one byte at a
  // time, so it has no block boundaries to get wrong.
  auto reference = [](std::string_view text) {
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text::to_utf8_lossy(text)) {
      // Where char is signed, bytes from 0x80 up are negative and would pass the c < 0x20 test, so
      // the byte is made unsigned first.
      auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
          } else {
            out += ch;
          }
      }
    }
    return out + "\"";
  };
  // The second background holds the neighbours of the special bytes: space above the controls, !
  // and # around the quote, [ and ] around the backslash, and 0x7f just below the non-ASCII range.
  const std::string backgrounds[] = {"a", " !#[]~\x7f\x21"};
  for (const auto& background : backgrounds) {
    for (size_t len = 1; len <= 20; ++len) {
      std::string plain;
      for (size_t i = 0; i < len; ++i) plain += background[i % background.size()];
      for (size_t pos = 0; pos < len; ++pos) {
        for (int b = 0; b < 256; ++b) {
          std::string text = plain;
          text[pos] = static_cast<char>(b);
          // With lengths 1 to 20 there are 210 positions, times 256 bytes and two backgrounds:
          // 107520 texts. ASSERT stops at the first mismatch instead of reporting thousands.
          ASSERT_EQ(json::to_compact(Json(text)), reference(text)) << len << " " << pos << " " << b;
        }
        // A well-formed multi-byte character there is copied as it is.
        for (std::string ch : {"\xc3\xa9", "\xe0\xa7\xb3", "\xf0\x9f\x98\x80"}) {
          // The character is inserted, not written over a byte, so the text grows by two to four
          // bytes. No background byte needs an escape, so the expected output is the text itself
          // in quotes.
          std::string text = plain.substr(0, pos) + ch + plain.substr(pos);
          ASSERT_EQ(json::to_compact(Json(text)), "\"" + text + "\"") << len << " " << pos;
        }
      }
    }
  }
}

TEST(CanonicalWriter, KeysInByteOrderAtEveryDepth) {
  // Byte order puts capitals before _ and _ before small letters (0x42, 0x5f, 0x7a for B, _ and
  // z); é comes last because its first byte is 0xc3. Arrays keep their order.
  Json v =
      json::parse_strict(R"({"b":1,"a":{"z":[{"y":1,"x":2}],"B":true,"_":null},"é":"","Z":[]})");
  EXPECT_EQ(json::to_compact(v),
            R"({"Z":[],"a":{"B":true,"_":null,"z":[{"x":2,"y":1}]},"b":1,"é":""})");
}

TEST(CanonicalWriter, IndentedForPeople) {
  Json v = json::parse_strict(R"({"b":[1,{"c":2.5}],"a":{},"e":[]})");
  // Each level indents by two spaces, empty objects and arrays stay closed on one line, and no
  // newline follows the end.
  EXPECT_EQ(json::to_pretty(v),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": 2.5\n    }\n  ],\n"
            "  \"e\": []\n}");
  EXPECT_EQ(json::to_pretty(Json(1)), "1");
}

// Strings and integers must match Python's json.dumps with sorted keys.
TEST(CanonicalWriter, MatchesPythonForStringsAndIntegers) {
  Json v = Json::object();
  v["text"] = "tab\tctl\x01\x1f quote\" back\\ slash/ ৳ ◆ — \x7f\u2028 \U0001F600";
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double would
  // change the digits. The value holds no doubles: Python writes 1e16 as 1e+16, unlike this
  // writer.
  v["ints"] = Json::array({0, -1, int64_t{9007199254740993}, std::numeric_limits<int64_t>::min()});
  v["nested"] = {{"b", "x"}, {"a", Json::array({Json::object(), Json::array()})}, {"A", true}};
  v["null"] = nullptr;
  testing::TempDir dir;
  auto input = dir.path() / "in.json";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(input) << json::to_compact(v);
  std::string python = testing::run_command(
      "python3 -c \"import json,sys; v=json.load(open(sys.argv[1],encoding='utf-8')); "
      "sys.stdout.write(json.dumps(v, sort_keys=True, separators=(',',':'), "
      "ensure_ascii=False))\" " +
      testing::shell_quote(input.string()));
  EXPECT_EQ(python, json::to_compact(v));
}

}  // namespace
}  // namespace loomaris
