#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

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
  const double values[] = {0.1, 2.0 / 3.0, 1e-5, 9.99e-6, 1e16, 123.456, 6.02214076e23, 1e-310};
  for (double v : values) {
    Json back = json::parse_strict(json::to_compact(Json(v)));
    ASSERT_TRUE(back.is_number_float());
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

TEST(CanonicalWriter, KeysInByteOrderAtEveryDepth) {
  Json v = json::parse_strict(R"({"b":1,"a":{"z":[{"y":1,"x":2}],"B":true,"_":null},"é":"","Z":[]})");
  EXPECT_EQ(json::to_compact(v),
            R"({"Z":[],"a":{"B":true,"_":null,"z":[{"x":2,"y":1}]},"b":1,"é":""})");
}

TEST(CanonicalWriter, IndentedForPeople) {
  Json v = json::parse_strict(R"({"b":[1,{"c":2.5}],"a":{},"e":[]})");
  EXPECT_EQ(json::to_pretty(v),
            "{\n  \"a\": {},\n  \"b\": [\n    1,\n    {\n      \"c\": 2.5\n    }\n  ],\n"
            "  \"e\": []\n}");
  EXPECT_EQ(json::to_pretty(Json(1)), "1");
}

// Strings and integers must match Python's json.dumps with sorted keys.
TEST(CanonicalWriter, MatchesPythonForStringsAndIntegers) {
  Json v = Json::object();
  v["text"] = "tab\tctl\x01\x1f quote\" back\\ slash/ ৳ ◆ — \x7f\u2028 \U0001F600";
  v["ints"] = Json::array({0, -1, int64_t{9007199254740993}, std::numeric_limits<int64_t>::min()});
  v["nested"] = {{"b", "x"}, {"a", Json::array({Json::object(), Json::array()})}, {"A", true}};
  v["null"] = nullptr;
  testing::TempDir dir;
  auto input = dir.path() / "in.json";
  std::ofstream(input) << json::to_compact(v);
  std::string python = testing::run_command(
      "python3 -c \"import json,sys; v=json.load(open(sys.argv[1],encoding='utf-8')); "
      "sys.stdout.write(json.dumps(v, sort_keys=True, separators=(',',':'), ensure_ascii=False))\" " +
      testing::shell_quote(input.string()));
  EXPECT_EQ(python, json::to_compact(v));
}

}  // namespace
}  // namespace loomaris
