// The readers of a frozen version's section lists: the records as the
// snapshot writes them, their required fields and array lengths, and a list
// that cannot be read reported as a fault rather than as no rows.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/frozen_readers.hpp"
#include "support/decode_cases.hpp"

namespace loomaris {
namespace {

using testing::edited;
using testing::expect_decode_messages;

// Rows as the snapshot writer puts them into the document: every key, null
// for an absent value, and a key of a later writer.
const char* kPomRow =
    R"({"id":4,"code":"A","name":"Chest width","method":"1cm below armhole","unit":"cm",)"
    R"("base_size":"M","tolerance_value":1.0,"tolerance_unit":"cm","grade_value":2.0,)"
    R"("grade_rule":null,"graded":true,"measurement_condition":null,"diagram_view":"front",)"
    R"("diagram_x":0.2,"diagram_y":0.3,"diagram_x2":0.8,"diagram_y2":0.3,)"
    R"("diagram_label_side":"left","sort_order":0,"half_measure":true,"pom_kind":null,)"
    R"("values":{"L":54.0,"M":52.0,"S":50.0},"display_values":{"M":"52"},"later":{"x":[1]}})";

// Holds the 28 fields of a BOM line in the order bom_array gives them, plus the unknown key at the
// end. The total agrees with the other values: 1.2 per piece at 2500 is 3000, and 5 percent
// wastage makes it 3150.
const char* kBomRow =
    R"({"id":9,"line_code":"F-01","group_name":"main fabric","component":"Single jersey",)"
    R"("specification":"","composition":"100% cotton","gsm":180.0,"colour":null,)"
    R"("colourway_id":null,"supplier_name":null,"vendor_id":null,"placement":"body",)"
    R"("consumption_per_pc":1.2,"unit":"m","wastage_pct":5.0,"unit_cost_minor":2500,)"
    R"("currency":"BDT","swatch_ref":null,"approval_status":"pending","sort_order":0,)"
    R"("colour_mode":null,"fabric_construction":null,"finish":null,"gsm_tolerance":null,)"
    R"("shrinkage_limit_pct":null,"supplier_ref":null,"dimension_spec":null,)"
    R"("line_total_minor":3150,"later":"x"})";

// A BOM line by position with `n` elements of the right kinds (n <= 28).
std::string bom_array(size_t n) {
  // The order is the contract here, since a row written as an array has no keys: element 12 is the
  // placement, 15 the wastage, 19 the approval status and 20 the sort order. A new field in the
  // record has to be added at its own position, or the later values land in the wrong fields.
  static const char* positions[] = {
      "9",    R"("F-01")", R"("g")", R"("c")", R"("")",        "null", "null",
      "null", "null",      "null",   "null",   R"("body")",    "null", R"("m")",
      "5",    "null",      "null",   "null",   R"("pending")", "0",    "null",
      "null", "null",      "null",   "null",   "null",         "null", "null"};
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + positions[i];
  return out + "]";
}

// A POM by position, with n at most 23, the size of the table. Element 11 is graded, 19 the sort
// order, 20 half_measure, and the last two are the maps values and display_values.
std::string pom_array(size_t n) {
  static const char* positions[] = {"4",    R"("A")", R"("N")", R"("")", R"("cm")", R"("M")",
                                    "null", "null",   "null",   "null",  "true",    "null",
                                    "null", "null",   "null",   "null",  "null",    "null",
                                    "0",    "false",  "null",   "{}",    "{}"};
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) out += std::string(i ? "," : "") + positions[i];
  return out + "]";
}

// By name, gsm, colour_mode and line_total_minor may be absent, but wastage_pct may not, nor may
// it be null. By position the rule is stricter: elements 21 to 27 may be left off, the last may
// not. The reported length is the index of the first element that has no default, so 19 elements
// report 19, while 20 or 22 pass over the defaulted ones and report 27. An array that is too long
// gets a message of its own.
TEST(FrozenReaders, BomLineMessages) {
  // The record is dropped because the table is about the message alone; "(read)" marks a row that
  // decodes without an error.
  auto read = [](const Json& v) { lab::deserialize_bom_line(v); };
  // In edited, the second argument sets keys to the given JSON text and the third removes keys.
  // Line_Code shows that names are case-sensitive: it is an unknown key, so its wrong type does no
  // harm. With both wastage_pct and currency wrong, currency is reported, although it comes later
  // in the row; it is the first of the two alphabetically. The id 9223372036854775808 is one above
  // the largest int64.
  expect_decode_messages(
      read,
      {
          {kBomRow, "(read)"},
          {edited(kBomRow, {}, {"line_total_minor", "colour_mode", "gsm"}), "(read)"},
          {edited(kBomRow, {}, {"wastage_pct"}), "missing field `wastage_pct`"},
          {edited(kBomRow, {}, {"unit", "id"}), "missing field `id`"},
          {edited(kBomRow, {{"wastage_pct", "null"}}), "invalid type: null, expected f64"},
          {edited(kBomRow, {{"gsm", "null"}, {"line_total_minor", "null"}}), "(read)"},
          {edited(kBomRow, {{"sort_order", "3.5"}}),
           "invalid type: floating point `3.5`, expected i64"},
          {edited(kBomRow, {{"gsm", "180"}}), "(read)"},
          {edited(kBomRow, {{"id", "9223372036854775808"}}),
           "invalid value: integer `9223372036854775808`, expected i64"},
          {edited(kBomRow, {{"approval_status", "null"}}), "invalid type: null, expected a string"},
          {edited(kBomRow, {{"Line_Code", "5"}}), "(read)"},
          {edited(kBomRow, {{"wastage_pct", "null"}, {"currency", "5"}}),
           "invalid type: integer `5`, expected a string"},
          {"[]", "invalid length 0, expected struct BomLine with 28 elements"},
          {bom_array(7), "invalid length 7, expected struct BomLine with 28 elements"},
          {bom_array(19), "invalid length 19, expected struct BomLine with 28 elements"},
          {bom_array(20), "invalid length 27, expected struct BomLine with 28 elements"},
          {bom_array(22), "invalid length 27, expected struct BomLine with 28 elements"},
          {bom_array(27), "invalid length 27, expected struct BomLine with 28 elements"},
          {bom_array(28), "(read)"},
          {bom_array(28).substr(0, bom_array(28).size() - 1) + ",1]",
           "invalid length 29, expected fewer elements in array"},
          {R"("F-01")", R"(invalid type: string "F-01", expected struct BomLine)"},
          {"null", "invalid type: null, expected struct BomLine"},
      });

  // The messages show only that a row is accepted; these checks show that the values land in the
  // right fields, and that a null colour stays absent.
  auto line = lab::deserialize_bom_line(json::parse_strict(kBomRow));
  EXPECT_EQ(line.id, 9);
  EXPECT_EQ(line.gsm, 180.0);
  EXPECT_EQ(line.line_total_minor, 3150);
  EXPECT_EQ(line.unit_cost_minor, 2500);
  EXPECT_FALSE(line.colour);
  // The same record by position: the null in element 28 leaves the total absent, and the integer 5
  // in element 15 is widened to 5.0.
  auto lean = lab::deserialize_bom_line(json::parse_strict(bom_array(28)));
  EXPECT_FALSE(lean.line_total_minor);
  EXPECT_EQ(lean.wastage_pct, 5.0);
}

// half_measure may be missing but not null: a default covers an absent key only. The maps are
// required and checked value by value, so a text "52" in values or a null in display_values fails
// the row. By position, half_measure and pom_kind have defaults and values has none, so 19 and 21
// elements both report 21, and 22 elements report 22 for the missing display_values.
TEST(FrozenReaders, PomMessages) {
  auto read = [](const Json& v) { lab::deserialize_pom(v); };
  expect_decode_messages(
      read,
      {
          {kPomRow, "(read)"},
          {edited(kPomRow, {}, {"half_measure", "pom_kind", "tolerance_value"}), "(read)"},
          {edited(kPomRow, {{"half_measure", "null"}}), "invalid type: null, expected a boolean"},
          {edited(kPomRow, {}, {"graded"}), "missing field `graded`"},
          {"{}", "missing field `id`"},
          {edited(kPomRow, {{"Code", R"("A")"}}, {"code"}), "missing field `code`"},
          {edited(kPomRow, {{"sort_order", "2.5"}}),
           "invalid type: floating point `2.5`, expected i64"},
          {edited(kPomRow, {{"id", "9223372036854775808"}}),
           "invalid value: integer `9223372036854775808`, expected i64"},
          {edited(kPomRow, {{"values", "null"}}), "invalid type: null, expected a map"},
          {edited(kPomRow, {{"values", R"({"M":"52"})"}}),
           R"(invalid type: string "52", expected f64)"},
          {edited(kPomRow, {{"display_values", R"({"M":null})"}}),
           "invalid type: null, expected a string"},
          {edited(kPomRow, {{"tolerance_value", "1"}}), "(read)"},
          {edited(kPomRow, {{"code", "5"}}, {"values"}),
           "invalid type: integer `5`, expected a string"},
          {edited(kPomRow, {}, {"code", "values"}), "missing field `code`"},
          {"null", "invalid type: null, expected struct Pom"},
          {"[]", "invalid length 0, expected struct Pom with 23 elements"},
          {pom_array(5), "invalid length 5, expected struct Pom with 23 elements"},
          {pom_array(19), "invalid length 21, expected struct Pom with 23 elements"},
          {pom_array(21), "invalid length 21, expected struct Pom with 23 elements"},
          {pom_array(22), "invalid length 22, expected struct Pom with 23 elements"},
          {pom_array(23), "(read)"},
          {pom_array(23).substr(0, pom_array(23).size() - 1) + ",1]",
           "invalid length 24, expected fewer elements in array"},
      });

  // The two maps are read independently: values has three sizes here, display_values only M.
  auto pom = lab::deserialize_pom(json::parse_strict(kPomRow));
  EXPECT_EQ(pom.values, (std::map<std::string, double>{{"L", 54.0}, {"M", 52.0}, {"S", 50.0}}));
  EXPECT_EQ(pom.display_values, (std::map<std::string, std::string>{{"M", "52"}}));
  EXPECT_TRUE(pom.half_measure);
  // The key is taken from a row where it is true, so the false below can only come from the
  // default.
  auto lean = lab::deserialize_pom(json::parse_strict(edited(kPomRow, {}, {"half_measure"})));
  EXPECT_FALSE(lean.half_measure);
}

TEST(FrozenReaders, CalloutAndArtworkMessages) {
  const char* callout =
      R"({"id":3,"callout_code":"D-01","asset_id":null,"view":"front","feature":"Collar",)"
      R"("construction_op_id":7,"x":0.4,"y":0.1,"sort_order":0,"bom_line_ids":[7,12],"note":null})";
  auto read_callout = [](const Json& v) { lab::callout_descriptor().read(v); };
  // By name both bom_line_ids and note may be absent. By position the nine-element row reports 10,
  // not 9, because the list at index 9 has a default while the note at index 10 must be present,
  // even if null. A null list is refused rather than read as empty.
  expect_decode_messages(
      read_callout,
      {
          {callout, "(read)"},
          {edited(callout, {}, {"bom_line_ids", "note", "x"}), "(read)"},
          {edited(callout, {}, {"sort_order"}), "missing field `sort_order`"},
          {edited(callout, {{"bom_line_ids", "null"}}), "invalid type: null, expected a sequence"},
          {R"([3,"D-01",null,"front","Collar",null,null,null,0])",
           "invalid length 10, expected struct Callout with 11 elements"},
          {R"([3,"D-01",null,"front","Collar",null,null,null,0,[],null])", "(read)"},
          {"7", "invalid type: integer `7`, expected struct Callout"},
      });

  const char* artwork =
      R"({"id":2,"technique":"screen print","motif_name":"Logo","motif_asset_id":null,)"
      R"("width_value":8.0,"height_value":4.0,"size_unit":"cm","placement_text":null,)"
      R"("anchor_landmark":"HPS","distance_from_landmark":10.0,"placement_tolerance":null,)"
      R"("size_tolerance_pct":null,"same_all_sizes":true,"durability":null,)"
      R"("stitch_count_est":null,"backing":null,"colour_count":2,"colour_refs":"Navy"})";
  auto read_artwork = [](const Json& v) { lab::artwork_placement_descriptor().read(v); };
  // Unlike half_measure in a POM, same_all_sizes has no default. A sort_order holding text is
  // accepted because this record has no such field, though a callout requires one. A colour count
  // of 2.0 is refused even though it is a whole number: integer fields take no floating-point
  // value.
  expect_decode_messages(
      read_artwork,
      {
          {artwork, "(read)"},
          {edited(artwork, {}, {"same_all_sizes"}), "missing field `same_all_sizes`"},
          {edited(artwork, {{"sort_order", R"("ignored")"}}), "(read)"},
          {edited(artwork, {{"colour_count", "2.0"}}),
           "invalid type: floating point `2.0`, expected i64"},
          {R"([2,"print"])", "invalid length 2, expected struct ArtworkPlacement with 18 elements"},
      });
}

// A list the readiness check depends on that is missing or does not read is
// a fault of its own: the readers never hand back an empty list for it.
TEST(FrozenReaders, UnreadableListsAreFaults) {
  // These readers take the whole snapshot document and pick their list out of it, so the cases are
  // documents and not rows.
  auto bom = [](const Json& v) { lab::read_frozen_bom(v); };
  // One bad element fails the whole list, even after two good rows; no shortened list is returned.
  // An empty list that is present does read, which keeps a version without BOM lines apart from a
  // document that lost its list.
  expect_decode_messages(bom,
                         {
                             {"{}", "missing field `bom`"},
                             {R"({"bom":null})", "invalid type: null, expected a sequence"},
                             {R"({"bom":{}})", "invalid type: map, expected a sequence"},
                             {std::string(R"({"bom":[)") + kBomRow + R"(,)" + kBomRow + R"(,"x"]})",
                              R"(invalid type: string "x", expected struct BomLine)"},
                             {"[]", "invalid type: sequence, expected a map"},
                             {R"({"bom":[]})", "(read)"},
                         });
  // A fault inside a row comes through with the row's own message, so an empty POM reports its
  // missing id and not the name of the list.
  auto poms = [](const Json& v) { lab::read_frozen_poms(v); };
  expect_decode_messages(poms, {
                                   {R"({"bom":[]})", "missing field `poms`"},
                                   {R"({"poms":[{}]})", "missing field `id`"},
                                   {std::string(R"({"poms":[)") + kPomRow + "]}", "(read)"},
                               });
  auto callouts = [](const Json& v) { lab::read_frozen_callouts(v); };
  auto artwork = [](const Json& v) { lab::read_frozen_artwork(v); };
  expect_decode_messages(callouts, {{"{}", "missing field `callouts`"}});
  expect_decode_messages(artwork,
                         {{R"({"artwork":5})", "invalid type: integer `5`, expected a sequence"}});

  // Each element is decoded by its own form, so one list may mix a row with keys and a row by
  // position.
  auto lines = lab::read_frozen_bom(
      json::parse_strict(std::string(R"({"bom":[)") + kBomRow + "," + bom_array(28) + "]}"));
  // Stops the test before the indexing below if a row is missing.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line_code, "F-01");
  EXPECT_EQ(lines[1].placement, "body");
}

}  // namespace
}  // namespace loomaris
