/*
 * Checks how JSON values become typed records, and the exact messages when they do not fit.
 * Records are read from an object, matched by field name, or from an array, matched by position,
 * and the two forms differ in how missing fields are treated. The first half goes through the list
 * readers of the lab records; the second uses small records declared here to reach rules those do
 * not show. Failures arrive as a thrown DecodeError, so small helpers turn each into its message,
 * or into "(read)" when nothing was thrown.
 */
#include <gtest/gtest.h>

#include "json/record_decoder.hpp"
#include "json/strict_reader.hpp"
#include "lab/section_records.hpp"

namespace loomaris {
namespace {

using lab::ArtworkInput;
using lab::ColourwayInput;
using lab::LabTestInput;

// Wraps the one element in a list, because the reader takes lists. Only DecodeError is caught: an
// input that the strict reader itself rejects escapes as another failure, unless it throws that
// same type.
std::string colourway_error(const std::string& element) {
  try {
    lab::deserialize_colourway_inputs(json::parse_strict("[" + element + "]"));
  } catch (const json::DecodeError& e) {
    return e.message();
  }
  return "(read)";
}

// The 13 names in the order the message lists them, which is not alphabetical. Adding, renaming or
// moving a field changes this text and also the element count in the array messages below.
const char* kColourwayFields =
    "one of `name`, `standard_system`, `standard_code`, `hex`, `swatch_asset_id`, "
    "`swatch_ref`, `lab_dip_a_status`, `lab_dip_b_status`, `lab_dip_c_status`, "
    "`lab_dip_note`, `is_primary`, `sort_order`, `shade_tolerance`";

// The first problem met ends the read. Object members are met in key order, not as written: with
// name [1] and hex {}, the message is about the map in hex. In the array form the elements are
// read before excess length is reported, so 14 elements starting with 7 fail on the 7. A whole
// double such as 2.0 is no i64, and 9223372036854775808 is an integer but one past the range, so
// it is called an invalid value, not an invalid type.
TEST(RecordDecoder, ColourwayMessages) {
  struct Case {
    const char* element;
    std::string message;
  } cases[] = {
      {R"("Navy")", R"(invalid type: string "Navy", expected struct ColourwayInput)"},
      {"null", "invalid type: null, expected struct ColourwayInput"},
      {"7", "invalid type: integer `7`, expected struct ColourwayInput"},
      {"{}", "missing field `name`"},
      {R"({"id":3,"name":"Navy"})",
       std::string("unknown field `id`, expected ") + kColourwayFields},
      {R"({"Name":"Navy"})", std::string("unknown field `Name`, expected ") + kColourwayFields},
      {R"({"name":5,"zz":1})", "invalid type: integer `5`, expected a string"},
      {R"({"aa":1,"name":5})", std::string("unknown field `aa`, expected ") + kColourwayFields},
      {R"({"name":"N","sort_order":2.0})", "invalid type: floating point `2.0`, expected i64"},
      {R"({"name":"N","sort_order":"2"})", R"(invalid type: string "2", expected i64)"},
      {R"({"name":"N","sort_order":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name":"N","sort_order":null})", "invalid type: null, expected i64"},
      {R"({"name":"N","hex":255})", "invalid type: integer `255`, expected a string"},
      {R"({"name":"N","lab_dip_a_status":null})", "invalid type: null, expected a string"},
      {R"({"name":"N","is_primary":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"name":"N","is_primary":null})", "invalid type: null, expected a boolean"},
      {"[]", "invalid length 0, expected struct ColourwayInput with 13 elements"},
      {"[null]", "invalid type: null, expected a string"},
      {R"(["N",null,null,null,null,null,"a","b","c",null,false,0,null,1])",
       "invalid length 14, expected fewer elements in array"},
      {R"([7,null,null,null,null,null,"a","b","c",null,false,0,null,1])",
       "invalid type: integer `7`, expected a string"},
      {R"({"name":"tab\t\"q\"\\ \u0000\u00a0"})", "(read)"},
      {R"({"name":"N","hex":"\u0007"})", "(read)"},
      {R"({"name":[1],"hex":{}})", "invalid type: map, expected a string"},
      {R"({"name":"N","lab_dip_note":{}})", "invalid type: map, expected a string"},
      {R"({"name":"N","is_primary":"true"})", R"(invalid type: string "true", expected a boolean)"},
  };
  for (const auto& c : cases) EXPECT_EQ(colourway_error(c.element), c.message) << c.element;
}

TEST(RecordDecoder, ValuesInMessagesAreQuotedAndEscaped) {
  EXPECT_EQ(json::describe_value(json::parse_strict(R"("a\"b\\c\td\r\n\u0000\u0001\u00a0é")")),
            "string \"a\\\"b\\\\c\\td\\r\\n\\0\\u{1}\\u{a0}é\"");
  EXPECT_EQ(json::describe_value(json::parse_strict("-12")), "integer `-12`");
  EXPECT_EQ(json::describe_value(json::parse_strict("1e20")), "floating point `1e20`");
  EXPECT_EQ(json::describe_value(json::parse_strict("true")), "boolean `true`");
}

TEST(RecordDecoder, ListReadingAndDefaults) {
  // An empty list is a valid input and gives no records, unlike the null tried below.
  auto empty = lab::deserialize_colourway_inputs(Json::array());
  EXPECT_TRUE(empty.empty());

  for (const char* not_list : {"null", "{}", R"("x")"}) {
    try {
      lab::deserialize_colourway_inputs(json::parse_strict(not_list));
      ADD_FAILURE() << not_list;
    } catch (const json::DecodeError& e) {
      // rfind with start 0 can match only at the beginning, so this tests for a prefix.
      EXPECT_EQ(e.message().rfind("invalid type: ", 0), 0u);
      EXPECT_NE(e.message().find(", expected a sequence"), std::string::npos) << e.message();
    }
  }

  // One list may mix both forms. The second element gives just the name by position, and the
  // fields after it take their defaults although the array is shorter than 13.
  auto list = lab::deserialize_colourway_inputs(
      json::parse_strict(R"([{"name":"Navy","hex":null,"sort_order":-3},["Sand"]])"));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "Navy");
  // A null is accepted here because hex is optional. Fields with a plain default, such as
  // sort_order, refuse null and take their default only when left out.
  EXPECT_EQ(list[0].hex, std::nullopt);
  EXPECT_EQ(list[0].sort_order, -3);
  EXPECT_EQ(list[0].lab_dip_a_status, "not_submitted");
  EXPECT_EQ(list[0].lab_dip_c_status, "not_submitted");
  EXPECT_FALSE(list[0].is_primary);
  EXPECT_EQ(list[1].name, "Sand");
  EXPECT_EQ(list[1].sort_order, 0);
  EXPECT_EQ(list[1].lab_dip_b_status, "not_submitted");

  // The first failing element ends the read; no message says which one it was.
  try {
    // The good first element does not help: the reader throws, so the caller gets no partial list.
    lab::deserialize_colourway_inputs(json::parse_strict(R"([{"name":"A"},{"name":1}])"));
    ADD_FAILURE();
  } catch (const json::DecodeError& e) {
    EXPECT_EQ(e.message(), "invalid type: integer `1`, expected a string");
  }
}

TEST(RecordDecoder, ArtworkAndLabTestForms) {
  auto art = lab::deserialize_artwork_inputs(
      json::parse_strict(R"([{"technique":"print","width_value":12,"sort_order":4}])"));
  ASSERT_EQ(art.size(), 1u);
  // An integer is accepted for a floating-point field, so 12 reads as 12.0; the reverse, 2.0 for
  // an i64, is refused above.
  EXPECT_EQ(art[0].width_value, 12.0);
  EXPECT_TRUE(art[0].same_all_sizes);

  // The fallback is spelled as std::string because both returns must deduce the same type; a bare
  // literal would be a const char* and not compile beside the message.
  auto error_of = [](auto&& fn) {
    try {
      fn();
    } catch (const json::DecodeError& e) {
      return e.message();
    }
    return std::string("(read)");
  };
  EXPECT_EQ(error_of([] { lab::deserialize_artwork_inputs(json::parse_strict("[{}]")); }),
            "missing field `technique`");
  EXPECT_EQ(error_of([] { lab::deserialize_artwork_inputs(json::parse_strict("[[]]")); }),
            "invalid length 0, expected struct ArtworkInput with 18 elements");
  EXPECT_EQ(error_of([] {
              lab::deserialize_artwork_inputs(
                  json::parse_strict(R"([{"technique":"p","width_value":"12"}])"));
            }),
            R"(invalid type: string "12", expected f64)");
  // The position named is that of the first required field past the end.
  EXPECT_EQ(error_of([] { LabTestInput::descriptor().read(json::parse_strict(R"(["Pilling"])")); }),
            "invalid length 2, expected struct LabTestInput with 7 elements");
  // The null stands for the optional second field, so the required third one can be reached by
  // position. The four fields after it are left out and take their defaults.
  auto test = LabTestInput::descriptor().read(json::parse_strict(R"(["Pilling",null,"Grade 4"])"));
  EXPECT_EQ(test.requirement, "Grade 4");
  EXPECT_EQ(test.result_status, "not_tested");
}

// Records whose fields carry no default in the array form, with two or one
// fields, and members that do not come from an object.
struct Pair {
  int64_t a = 0;
  std::optional<std::string> b;
  // The descriptor is a static local, built on the first call and then shared, so the returned
  // reference stays valid between reads.
  static const json::RecordDescriptor<Pair>& descriptor() {
    // With false as the last argument, b has no default in the array form: [1] is refused with
    // length 1 instead of reading b as nullopt.
    static const json::RecordDescriptor<Pair> d{
        "struct Pair",
        json::UnknownMembers::Refuse,
        {json::required("a", &Pair::a), json::optional_field("b", &Pair::b, false)}};
    return d;
  }
};

// A single field, so the unknown-field message names it alone. Two are joined by "or", and the
// longer colourway list above starts with "one of".
struct Single {
  bool on = false;
  static const json::RecordDescriptor<Single>& descriptor() {
    static const json::RecordDescriptor<Single> d{
        "struct Single", json::UnknownMembers::Refuse, {json::required("on", &Single::on)}};
    return d;
  }
};

// Ignore makes the decoder skip unknown names, whatever their value, where the other two records
// refuse them.
struct Lenient {
  std::string code;
  static const json::RecordDescriptor<Lenient>& descriptor() {
    static const json::RecordDescriptor<Lenient> d{
        "struct Lenient", json::UnknownMembers::Ignore, {json::required("code", &Lenient::code)}};
    return d;
  }
};

TEST(RecordDecoder, FieldListFormsDuplicatesAndIgnoredMembers) {
  auto error_of = [](auto&& fn) {
    try {
      fn();
    } catch (const json::DecodeError& e) {
      return e.message();
    }
    return std::string("(read)");
  };
  EXPECT_EQ(error_of([] { Pair::descriptor().read(json::parse_strict(R"({"c":1})")); }),
            "unknown field `c`, expected `a` or `b`");
  EXPECT_EQ(error_of([] { Single::descriptor().read(json::parse_strict(R"({"x":1})")); }),
            "unknown field `x`, expected `on`");
  EXPECT_EQ(error_of([] { Pair::descriptor().read(json::parse_strict("[1]")); }),
            "invalid length 1, expected struct Pair with 2 elements");
  EXPECT_EQ(error_of([] {
              // The same name twice is handed over as a plain member list, since a Json object
              // holds a name once and would lose the duplicate before the decoder saw it.
              std::vector<json::Member> members{{"a", Json(1)}, {"a", Json(2)}};
              Pair::descriptor().read_members(members);
            }),
            "duplicate field `a`");
  // The unknown member holds an array, which must be passed over without being checked against a
  // type.
  auto lenient = Lenient::descriptor().read(json::parse_strict(R"({"code":"F-01","later":[1]})"));
  EXPECT_EQ(lenient.code, "F-01");
}

}  // namespace
}  // namespace loomaris
