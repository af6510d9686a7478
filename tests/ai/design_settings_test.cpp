// The settings check of design jobs, the garment classes and the canvas split.
#include <gtest/gtest.h>

#include "ai/design_settings.hpp"
#include "json/strict_reader.hpp"

namespace loomaris::ai {
namespace {

// Checks run in the order steps, guidance, seed, canvas, and the first failure is the one
// reported. With steps 99 and seed -1, only the steps sentence comes back.
TEST(DesignSettings, EachMemberAndTheirOrder) {
  const char* steps = "steps must be a whole number from 5 to 50";
  const char* guidance = "guidance must be from 1 to 15";
  const char* seed = "seed must be a whole number from 0";
  const char* canvas =
      "canvas must be one of 512x512, 640x512, 768x512, 768x640, 896x640, 1024x640";
  // Whole-number settings go by JSON type, so steps 27.0 is refused though its value is in range,
  // and a null counts as given. 18446744073709551615 fits only an unsigned 64-bit integer and must
  // not wrap into range. The canvas is judged only when both sides are integers that fit a signed
  // 64-bit one: width 768.0 or 9223372036854775808 skips the check, while -512 is refused. Sides
  // are not interchangeable, so 512x768 fails.
  struct Case {
    const char* payload;
    const char* refusal;  // nullptr: passes
  } cases[] = {
      {"{}", nullptr},
      {"[1,2]", nullptr},
      {"\"text\"", nullptr},
      {"{\"prompt\":\"a shirt\"}", nullptr},
      {"{\"steps\":5}", nullptr},
      {"{\"steps\":50}", nullptr},
      {"{\"steps\":4}", steps},
      {"{\"steps\":51}", steps},
      {"{\"steps\":27.0}", steps},
      {"{\"steps\":\"27\"}", steps},
      {"{\"steps\":null}", steps},
      {"{\"steps\":18446744073709551615}", steps},
      {"{\"guidance\":1}", nullptr},
      {"{\"guidance\":7.5}", nullptr},
      {"{\"guidance\":15}", nullptr},
      {"{\"guidance\":0.99}", guidance},
      {"{\"guidance\":15.01}", guidance},
      {"{\"guidance\":\"7\"}", guidance},
      {"{\"seed\":0}", nullptr},
      {"{\"seed\":2147483647}", nullptr},
      {"{\"seed\":-1}", seed},
      {"{\"seed\":2147483648}", seed},
      {"{\"seed\":42.0}", seed},
      {"{\"width\":768,\"height\":512}", nullptr},
      {"{\"width\":1024,\"height\":640}", nullptr},
      {"{\"width\":512,\"height\":768}", canvas},
      {"{\"width\":100}", nullptr},
      {"{\"width\":768.0,\"height\":100}", nullptr},
      {"{\"width\":\"768\",\"height\":100}", nullptr},
      {"{\"width\":9223372036854775808,\"height\":100}", nullptr},
      {"{\"width\":-512,\"height\":512}", canvas},
      {"{\"steps\":99,\"seed\":-1}", steps},
      {"{\"seed\":-1,\"guidance\":0,\"width\":1,\"height\":1}", guidance},
      {"{\"seed\":-1,\"width\":1,\"height\":1}", seed},
  };
  for (const Case& c : cases) {
    std::optional<std::string> got = check_design_settings(json::parse_strict(c.payload));
    if (c.refusal) {
      // An empty result also fails here, because an empty optional never equals a string.
      EXPECT_EQ(got, std::string(c.refusal)) << c.payload;
    } else {
      // The message is evaluated only when the expectation fails, which means got holds a value to
      // dereference.
      EXPECT_FALSE(got) << c.payload << ": " << *got;
    }
  }
}

TEST(GarmentClasses, KnownKeysAreExact) {
  // Walking the list itself covers a class added later without a change here.
  for (std::string_view key : kGarmentClasses) EXPECT_EQ(is_known_garment(key), std::string(key));
  // No case folding, trimming or swapping of a space for a hyphen takes place; free text is the
  // classifier's business.
  for (const char* text : {"Shirt-Long", "shirt long", "tshirt ", "", "T-shirt"}) {
    EXPECT_FALSE(is_known_garment(text)) << text;
  }
}

// Matching ignores case, and text with no known word falls back to tshirt.
TEST(GarmentClasses, ClassifyByWholeWords) {
  // When several words match, the order of the rules decides, and some look at neighbouring words:
  // "Shirt dress" is a dress but "Dress shirt" is shirt-long. Likewise "Half-Sleeve Shirt" gives
  // shirt-short, while "Office shirt, half sleeve" is settled as shirt-long first. A Bengali digit
  // joined to kameez makes a different word, hence tshirt; with a space between them it is panjabi
  // again.
  struct Case {
    const char* text;
    const char* garment;
  } cases[] = {
      {"", "tshirt"},
      {"!!! --- ...", "tshirt"},
      {"Sweatshirt", "tshirt"},  // "shirt" is not a whole word in it
      {"Men's T-Shirt (Cotton)", "tshirt"},
      {"POLO SHIRT", "polo"},
      {"Half-Sleeve Shirt", "shirt-short"},
      {"short sleeved shirt", "shirt-short"},
      {"Shirt", "shirt-long"},
      {"Office shirt, half sleeve", "shirt-long"},  // row 1 before the sleeve test
      {"Eid Panjabi", "panjabi"},
      {"Denim Jacket", "blazer"},
      {"Slim Fit Jeans", "trousers"},
      {"Tank Top", "tshirt"},
      {"T-shirt dress", "dress"},
      {"Shirt dress", "dress"},
      {"Dress shirt", "shirt-long"},
      {"Suit with trousers", "blazer"},
      {"Hooded sweatshirt", "hoodie"},
      {"Pants", "trousers"},
      {"Pantsuit", "tshirt"},  // neither "pant" nor "suit" as a word
      {"Bermuda shorts", "shorts"},
      {"Maxi", "dress"},
      {"Pleated skirt", "skirt"},
      // Unicode: other separators, other letters, other digits.
      {"Eid\u2014Kurta", "panjabi"},  // an em dash separates
      {"T\u2010SHIRT", "tshirt"},     // a Unicode hyphen separates
      {"\u09aa\u09be\u099e\u09cd\u099c\u09be\u09ac\u09bf kurta", "panjabi"},
      {"kameez\u09e8", "tshirt"},  // a Bengali digit is part of the word
      {"kameez \u09e8", "panjabi"},
      {"\u00c9t\u00e9 DRESS", "dress"},
      {"HOODIE\u00a0Zip", "hoodie"},  // no-break space
      {"PANTALON", "tshirt"},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_garment(c.text), c.garment) << c.text;
}

// The split only cuts the text. It neither trims nor checks for digits, so a caller must validate
// both parts.
TEST(CanvasSize, SplitAtTheFirstLowercaseX) {
  using Parts = std::pair<std::string, std::string>;
  EXPECT_EQ(parse_canvas_size("768x512"), Parts("768", "512"));
  // Later separators stay in the second part, where "512x2" is left for a number check to reject.
  EXPECT_EQ(parse_canvas_size("768x512x2"), Parts("768", "512x2"));
  // An empty side still counts as a split; only text without a lowercase x gives no result.
  EXPECT_EQ(parse_canvas_size("768x"), Parts("768", ""));
  EXPECT_EQ(parse_canvas_size("x512"), Parts("", "512"));
  EXPECT_EQ(parse_canvas_size(" 768 x 512"), Parts(" 768 ", " 512"));
  EXPECT_FALSE(parse_canvas_size("768X512"));
  EXPECT_FALSE(parse_canvas_size("768"));
}

}  // namespace
}  // namespace loomaris::ai
