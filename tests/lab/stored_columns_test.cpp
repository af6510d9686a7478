// The stored JSON columns of packs and versions: a text that is not what its
// column holds fails the load, naming the row and the column.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/json_depth.hpp"
#include "lab/stored_columns.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using lab::StoredColumn;

TEST(StoredColumns, TextListsMustBeListsOfTexts) {
  EXPECT_EQ(lab::read_text_list_column({"tech pack", 2, "size_set_json"}, R"(["S","M","L"])"),
            (std::vector<std::string>{"S", "M", "L"}));
  // An empty list is valid, while an empty text, tried below, is not JSON and fails.
  EXPECT_TRUE(
      lab::read_text_list_column({"tech pack version", 7, "key_features_json"}, "[]").empty());
  // Only the element type is checked: an empty string is still a text and is kept.
  EXPECT_EQ(lab::read_text_list_column({"tech pack version", 7, "care_symbols_json"},
                                       R"(["", "wash 30"])"),
            (std::vector<std::string>{"", "wash 30"}));

  struct Case {
    // The three parts, row kind, row id and column, open the error message, which is how a bad row
    // can be found.
    StoredColumn where;
    const char* stored;
    const char* message;
  } cases[] = {
      {{"tech pack version", 7, "size_set_json"},
       "[1,2]",
       "tech pack version 7: size_set_json does not hold a JSON list of texts"},
      {{"tech pack", 2, "size_set_json"},
       R"(["S",null])",
       "tech pack 2: size_set_json does not hold a JSON list of texts"},
      {{"tech pack version", 7, "key_features_json"},
       "soft, light",
       "tech pack version 7: key_features_json does not hold a JSON list of texts"},
      {{"tech pack version", 7, "key_features_json"},
       "",
       "tech pack version 7: key_features_json does not hold a JSON list of texts"},
      {{"tech pack version", 9, "care_symbols_json"},
       R"({"a":"b"})",
       "tech pack version 9: care_symbols_json does not hold a JSON list of texts"},
      {{"tech pack version", 9, "care_symbols_json"},
       "null",
       "tech pack version 9: care_symbols_json does not hold a JSON list of texts"},
      {{"tech pack version", 9, "care_symbols_json"},
       R"(["a",["b"]])",
       "tech pack version 9: care_symbols_json does not hold a JSON list of texts"},
  };
  for (const auto& c : cases) {
    // The whole message is compared, so one wrong element, such as the null after "S", fails the
    // entire list and no partial list is returned.
    EXPECT_EQ(testing::failure_text([&] { lab::read_text_list_column(c.where, c.stored); }),
              std::string("500 internal: database error: ") + c.message)
        << c.stored;
  }
}

TEST(StoredColumns, ProductionRatioMustParse) {
  const StoredColumn ratio{"tech pack version", 3, "production_ratio_json"};
  // Objects compare by content, so the order of keys in the stored text does not matter.
  EXPECT_EQ(lab::read_json_column(ratio, R"({"S":1, "M":2})"),
            json::parse_strict(R"({"M":2,"S":1})"));
  EXPECT_TRUE(lab::read_json_column(ratio, "null").is_null());
  // This reader checks syntax, not shape: null and arrays load. The details defaults later treat a
  // ratio that is not an object as missing.
  EXPECT_EQ(lab::read_json_column(ratio, "[1,2,2,1]"), json::parse_strict("[1,2,2,1]"));

  // The last text is well formed but repeats the key "S"; it is refused, where a lenient parser
  // might silently keep one of the two values.
  for (const char* stored : {"", "{", "1:2:2:1", R"({"S":1,"S":2})"}) {
    auto text = testing::failure_text([&] { lab::read_json_column(ratio, stored); });
    // Searching backwards from position 0 tests for a prefix, which leaves the parser's own
    // wording after it open.
    EXPECT_EQ(text.rfind("500 internal: database error: tech pack version 3: production_ratio_json "
                         "does not parse: ",
                         0),
              0u)
        << stored << " -> " << text;
  }
  // Deep enough for the column, too deep for the snapshot that would seal it.
  auto deep =
      std::string(lab::kFreeValueDepth + 1, '[') + std::string(lab::kFreeValueDepth + 1, ']');
  // The limit is 126, so 127 nested arrays fail.
  EXPECT_EQ(testing::failure_text([&] { lab::read_json_column(ratio, deep); }),
            "500 internal: database error: tech pack version 3: production_ratio_json does not "
            "parse: nesting deeper than 126 levels");
  // Exactly 126 levels must still load, which pins the limit from both sides.
  auto fits = std::string(lab::kFreeValueDepth, '[') + std::string(lab::kFreeValueDepth, ']');
  EXPECT_NO_THROW(lab::read_json_column(ratio, fits));
}

}  // namespace
}  // namespace loomaris
