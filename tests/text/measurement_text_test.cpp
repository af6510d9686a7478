// Measurements as people type them: the forms read, their values and the
// text kept to show, and what is no measurement at all.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/measurement_text.hpp"

namespace loomaris {
namespace {

TEST(MeasurementText, FormsReadAsTheirNumber) {
  struct Case {
    const char* typed;
    double value;
    std::optional<std::string> display;  // none: a plain decimal
  } cases[] = {
      {"27", 27, std::nullopt},
      {"27.5", 27.5, std::nullopt},
      {" 27.5\t", 27.5, std::nullopt},
      {"+3", 3, std::nullopt},
      {"-0.5", -0.5, std::nullopt},
      {"27 1/2", 27.5, "27 1/2"},
      {"  27 1/2 ", 27.5, "27 1/2"},
      {"27  1/2", 27.5, "27  1/2"},
      {"27-1/2", 27.5, "27-1/2"},
      {"27\u00bd", 27.5, "27\u00bd"},    // 27½
      {"27 \u00bd", 27.5, "27 \u00bd"},  // 27 ½
      {"8 1/4", 8.25, "8 1/4"},
      {"8\u215c", 8.375, "8\u215c"},  // 8⅜
      {"1/2", 0.5, "1/2"},
      {"\u00be", 0.75, "\u00be"},  // ¾
      {"3/2", 1.5, "3/2"},         // a lone fraction may be above 1
      {"-1/2", -0.5, "-1/2"},
      {"-27 1/2", -27.5, "-27 1/2"},
      {"0 0/4", 0, "0 0/4"},
  };
  for (const auto& c : cases) {
    auto read = text::read_measurement_text(c.typed);
    ASSERT_TRUE(read) << c.typed;
    EXPECT_EQ(read->value, c.value) << c.typed;
    EXPECT_EQ(read->display, c.display) << c.typed;
  }
}

TEST(MeasurementText, TextsThatAreNoMeasurement) {
  for (const char* typed : {
           "",          "  ",     "abc",      "27cm",     "1/0",        "27 1/0", "27 1/2/3",
           "1//2",      "27 3/2", "27 2/2",   "27.5 1/2", "27.5\u00bd", "271/2x", "27 - 1/2",
           "27--1/2",   "- 1/2",  "--1",      "+-1",      "1e3",        ".5",     "5.",
           "0x10",      "inf",    "nan",      "27 /2",    "27 1/",      "/2",     "\u00bd\u00bd",
           "27\u00bd1", "2 7",    "\u00a027",  // a no-break space is not trimmed
       }) {
    EXPECT_FALSE(text::read_measurement_text(typed)) << '"' << typed << '"';
  }
  // Digits too many for a double are no number either.
  EXPECT_FALSE(text::read_measurement_text(std::string(400, '9')));
  EXPECT_FALSE(text::read_measurement_text("1/" + std::string(400, '9')));
}

}  // namespace
}  // namespace loomaris
