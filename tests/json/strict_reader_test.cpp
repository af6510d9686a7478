/*
 * Pins what the strict reader takes as one JSON value and how it reports the rest. On bad input
 * try_parse_strict gives a false result and can fill an error text, while parse_strict throws
 * CoreError. The tests look at refused texts, the wording of the reasons, the depth limit and the
 * number kinds, which decide what as_i64 will hand out.
 */
#include <gtest/gtest.h>

#include "base/core_error.hpp"
#include "json/strict_reader.hpp"
#include "text/unicode.hpp"

namespace loomaris {
namespace {

TEST(StrictReader, RefusesWhatIsNotExactlyOneValidValue) {
  const std::string bad[] = {
      "",
      "{",
      R"({"a":1} x)",
      R"({"a":1,"a":2})",
      R"({"o":{"k":1,"k":1}})",
      R"([1,])",
      "\"\xff\"",
      "\"\xc3\"",
      "\"\xed\xa0\x80\"",  // an encoded surrogate
      "{\"a\":\xe2\x82}",
      "[1,\xc0\xaf]",
      "NaN",
      "01",
  };
  for (const auto& text : bad) {
    std::string error;
    EXPECT_FALSE(json::try_parse_strict(text, &error)) << text;
    EXPECT_FALSE(error.empty()) << text;
    // The reason quotes what was read, mended: it must be fit to travel in a reply.
    EXPECT_TRUE(text::is_valid_utf8(error)) << error;
  }
  EXPECT_THROW(json::parse_strict("{"), CoreError);
}

TEST(StrictReader, IllFormedByteIsQuotedAsReplacementCharacter) {
  std::string error;
  EXPECT_FALSE(json::try_parse_strict("{\"name\":\"ab\xff\"}", &error));
  EXPECT_NE(error.find("ab\xef\xbf\xbd"), std::string::npos) << error;
  EXPECT_EQ(error.find('\xff'), std::string::npos) << error;
  try {
    json::parse_strict("[\xfe]");
    ADD_FAILURE() << "ill-formed text was read";
  } catch (const CoreError& e) {
    EXPECT_TRUE(text::is_valid_utf8(e.what())) << e.what();
  }
}

TEST(StrictReader, DuplicateMemberIsNamed) {
  std::string error;
  // The two "a" members have "b" between them, so a check against the previous name alone would
  // miss the repeat.
  EXPECT_FALSE(json::try_parse_strict(R"({"a":1,"b":{},"a":2})", &error));
  EXPECT_NE(error.find("duplicate"), std::string::npos) << error;
  EXPECT_NE(error.find("\"a\""), std::string::npos) << error;
}

TEST(StrictReader, DepthIsCapped) {
  // Exactly kMaxDepth nested arrays pass, and one more is refused.
  std::string ok(json::kMaxDepth, '[');
  ok += std::string(json::kMaxDepth, ']');
  EXPECT_TRUE(json::try_parse_strict(ok));
  std::string deep(json::kMaxDepth + 1, '[');
  deep += std::string(json::kMaxDepth + 1, ']');
  std::string error;
  EXPECT_FALSE(json::try_parse_strict(deep, &error));
  EXPECT_NE(error.find("nesting"), std::string::npos) << error;
  // Far deeper input fails the same way instead of exhausting the stack.
  std::string huge(1000000, '[');
  // These brackets are never closed, so the text is refused in any case; what counts is that the
  // call returns.
  EXPECT_FALSE(json::try_parse_strict(huge));
}

TEST(StrictReader, IntegersStayApartFromFloats) {
  // A whole number without a minus sign is unsigned up to 2^64 - 1, and one with it is integer
  // down to -2^63. One step past either end, as in 18446744073709551616, it becomes a float.
  struct Case {
    const char* text;
    const char* kind;
  } cases[] = {
      {"3", "unsigned"},
      {"-3", "integer"},
      {"3.0", "float"},
      {"3e0", "float"},
      {"9223372036854775807", "unsigned"},
      {"9223372036854775808", "unsigned"},
      {"18446744073709551616", "float"},
      {"-9223372036854775808", "integer"},
      {"-9223372036854775809", "float"},
  };
  for (const auto& c : cases) {
    Json v = json::parse_strict(c.text);
    std::string kind = v.is_number_float()      ? "float"
                       : v.is_number_unsigned() ? "unsigned"
                                                : "integer";
    EXPECT_EQ(kind, c.kind) << c.text;
  }
  EXPECT_EQ(json::as_i64(json::parse_strict("9223372036854775807")), INT64_MAX);
  // 2^63 is one too many for int64_t, and 3.0 below is refused although it is whole, since it was
  // read as a float.
  EXPECT_EQ(json::as_i64(json::parse_strict("9223372036854775808")), std::nullopt);
  EXPECT_EQ(json::as_i64(json::parse_strict("3.0")), std::nullopt);
  EXPECT_EQ(json::as_i64(json::parse_strict("-7")), -7);
}

TEST(StrictReader, ReadsTextsWhole) {
  Json v = json::parse_strict(R"( {"b":"৳\u00e9\n","a":[true,null]} )");
  EXPECT_EQ(v["b"].get<std::string>(), "৳é\n");
  EXPECT_TRUE(v["a"][0].get<bool>());
  EXPECT_TRUE(v["a"][1].is_null());
}

}  // namespace
}  // namespace loomaris
