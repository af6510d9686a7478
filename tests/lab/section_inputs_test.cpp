// The section input readers: every record's fields, defaults and presence
// rules, and the exact message of each refusal.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/json_depth.hpp"
#include "lab/section_records.hpp"
#include "support/decode_cases.hpp"

namespace loomaris {
namespace {

using testing::expect_decode_messages;
using testing::unknown_field_message;

// The names stand in the order of the struct's 26 fields, which is also the order of the positions
// in the array form. A new field has to be added here and in `kBomArray` at the same place.
const std::string kBomFields =
    "one of `line_code`, `group_name`, `component`, `specification`, `composition`, `gsm`, "
    "`colour`, `colourway_id`, `supplier_name`, `vendor_id`, `placement`, `consumption_per_pc`, "
    "`unit`, `wastage_pct`, `unit_cost_minor`, `currency`, `swatch_ref`, `approval_status`, "
    "`sort_order`, `colour_mode`, `fabric_construction`, `finish`, `gsm_tolerance`, "
    "`shrinkage_limit_pct`, `supplier_ref`, `dimension_spec`";

// Whole records in the array form, every position of the right kind.
const char* kPomArray =
    R"(["A","B","","in","",null,null,null,null,true,null,null,null,null,null,null,null,0,false,)"
    R"(null,{}])";
// Position 4 is the specification, 11 the placement, 13 the unit, 14 the wastage, 18 the approval
// status and 19 the sort order. These take no null, so they hold real values, while the optional
// fields between them are null.
const char* kBomArray =
    R"(["F","g","c","spec",null,null,null,null,null,null,"place",null,"m",0,null,null,null,)"
    R"("pending",0,null,null,null,null,null,null,null])";

// The array text with one more element after its last.
std::string with_extra(const char* array) {
  // Dropping the last character removes the closing bracket, so the text must end in one with
  // nothing after it. The full arrays of 21 and 26 elements become 22 and 27, one more than their
  // structs have.
  std::string text(array);
  text.pop_back();
  return text + R"(,"extra"])";
}

TEST(SectionInputs, PomInputMessages) {
  // The record that is read is thrown away, since only the message counts here. "(read)" in the
  // table stands for input that is accepted.
  auto read = [](const Json& v) { lab::PomInput::descriptor().read(v); };
  // A default stands in for a field that is left out, not for one sent as null: a missing `unit`
  // is fine, a null one is refused. `tolerance_value` is optional and takes both. Names are
  // case-sensitive, and `Code` is reported as unknown before the missing `code` is noticed. In the
  // array form the first two positions are required, so `["A","Chest"]` reads and the other 19
  // fields take their defaults. `[7]` fails on the kind of its first element before its length
  // matters.
  expect_decode_messages(
      read,
      {
          {R"({"code":"A","name":"Chest"})", "(read)"},
          {"{}", "missing field `code`"},
          {R"({"code":"A"})", "missing field `name`"},
          {R"({"name":"Chest"})", "missing field `code`"},
          {R"({"code":"A","name":"C","unit":null})", "invalid type: null, expected a string"},
          {R"({"code":"A","name":"C","method":null})", "invalid type: null, expected a string"},
          {R"({"code":"A","name":"C","graded":null})", "invalid type: null, expected a boolean"},
          {R"({"code":"A","name":"C","half_measure":0})",
           "invalid type: integer `0`, expected a boolean"},
          {R"({"code":"A","name":"C","values":null})", "invalid type: null, expected a map"},
          {R"({"code":"A","name":"C","values":[1]})", "invalid type: sequence, expected a map"},
          {R"({"code":"A","name":"C","sort_order":3.0})",
           "invalid type: floating point `3.0`, expected i64"},
          {R"({"code":"A","name":"C","tolerance_value":null,"tolerance_unit":null})", "(read)"},
          {R"({"code":"A","name":"C","tolerance_value":"1"})",
           R"(invalid type: string "1", expected f64)"},
          {R"({"Code":"A","name":"C"})", unknown_field_message("Code", {"code",
                                                                        "name",
                                                                        "method",
                                                                        "unit",
                                                                        "base_size",
                                                                        "tolerance_value",
                                                                        "tolerance_unit",
                                                                        "grade_value",
                                                                        "grade_rule",
                                                                        "graded",
                                                                        "measurement_condition",
                                                                        "diagram_view",
                                                                        "diagram_x",
                                                                        "diagram_y",
                                                                        "diagram_x2",
                                                                        "diagram_y2",
                                                                        "diagram_label_side",
                                                                        "sort_order",
                                                                        "half_measure",
                                                                        "pom_kind",
                                                                        "values"})},
          {"[]", "invalid length 0, expected struct PomInput with 21 elements"},
          {R"(["A"])", "invalid length 1, expected struct PomInput with 21 elements"},
          {"[7]", "invalid type: integer `7`, expected a string"},
          {R"(["A","Chest"])", "(read)"},
          {kPomArray, "(read)"},
          {with_extra(kPomArray), "invalid length 22, expected fewer elements in array"},
          {"5", "invalid type: integer `5`, expected struct PomInput"},
      });
}

TEST(SectionInputs, PomInputDefaultsAndValues) {
  // Only the two required fields are sent, so the rest shows what a save stores for a field it
  // leaves out. A measurement is graded and in inches unless it says otherwise.
  auto pom = lab::PomInput::descriptor().read(json::parse_strict(R"({"code":"A","name":"Chest"})"));
  EXPECT_EQ(pom.method, "");
  EXPECT_EQ(pom.unit, "in");
  EXPECT_EQ(pom.base_size, "");
  EXPECT_TRUE(pom.graded);
  EXPECT_FALSE(pom.half_measure);
  EXPECT_EQ(pom.sort_order, 0);
  EXPECT_TRUE(pom.values.empty());
  EXPECT_FALSE(pom.tolerance_value);

  auto read = lab::PomInput::descriptor().read(json::parse_strict(
      R"({"code":"A","name":"C","tolerance_value":1,"sort_order":3,)"
      R"("values":{"M":30,"L":{"value":32,"display_value":"32 1/4","note":"x"},"XL":{"value":33.5,"display_value":null}}})"));
  // The whole number 1 was sent and is taken as the float 1.0. The reverse does not hold: the
  // table above refuses 3.0 for the integer `sort_order`.
  EXPECT_EQ(read.tolerance_value, 1.0);
  EXPECT_EQ(read.sort_order, 3);
  ASSERT_EQ(read.values.size(), 3u);
  // The map is walked in label order, L, M, XL, and not in the order sent, M, L, XL. L and XL use
  // the object form and M the bare number. The unknown `note` in L is skipped, and the null
  // display text of XL counts as none.
  auto it = read.values.begin();
  EXPECT_EQ(it->first, "L");
  EXPECT_EQ(it->second.value, 32.0);
  EXPECT_EQ(it->second.display_value, "32 1/4");
  ++it;
  EXPECT_EQ(it->first, "M");
  EXPECT_EQ(it->second.value, 30.0);
  EXPECT_FALSE(it->second.display_value);
  ++it;
  EXPECT_EQ(it->first, "XL");
  EXPECT_EQ(it->second.value, 33.5);
  EXPECT_FALSE(it->second.display_value);

  // The array form reads the values at the last position, past 20 nulls and defaults.
  std::string positional = R"(["A","N","m","cm","M",null,null,null,null,true,null,null,null,)"
                           R"(null,null,null,null,4,false,null,{"S":1}])";
  // Position 4 is the unit, 18 the sort order and 21 the values. One null too many or too few in
  // the text would move the later fields to the wrong places.
  auto by_position = lab::PomInput::descriptor().read(json::parse_strict(positional));
  EXPECT_EQ(by_position.unit, "cm");
  EXPECT_EQ(by_position.sort_order, 4);
  EXPECT_EQ(by_position.values.at("S").value, 1.0);
}

TEST(SectionInputs, PomValueForms) {
  auto read = [](const Json& v) { lab::deserialize_pom_values(v); };
  // A value is either a number or an object with a numeric `value`. When neither form fits, this
  // one message covers it, without the size label or the inner reason.
  const std::string no_variant = "data did not match any variant of untagged enum PomValueInput";
  // The object form ignores unknown keys such as `extra`, unlike the records around it, which
  // refuse them. The range is not checked at this stage, so -1 reads. A wrong kind for
  // `display_value` spoils the object even though its `value` is good, and a one-element array is
  // not taken as a value.
  expect_decode_messages(read, {
                                   {R"({"M":28,"S":28.0,"L":-1})", "(read)"},
                                   {R"({"M":{"value":28.5,"display_value":"28 1/2"}})", "(read)"},
                                   {R"({"M":{"value":28,"extra":[1,{"x":null}]}})", "(read)"},
                                   {"{}", "(read)"},
                                   {R"({"M":"28"})", no_variant},
                                   {R"({"M":null})", no_variant},
                                   {R"({"M":true})", no_variant},
                                   {R"({"M":[28]})", no_variant},
                                   {R"({"M":{"display_value":"28"}})", no_variant},
                                   {R"({"M":{"value":"28"}})", no_variant},
                                   {R"({"M":{"value":28,"display_value":28}})", no_variant},
                                   {R"({"L":"x","XL":null})", no_variant},
                                   {"[28]", "invalid type: sequence, expected a map"},
                                   {"null", "invalid type: null, expected a map"},
                                   {R"("M")", R"(invalid type: string "M", expected a map)"},
                               });
  // Labels sort by their bytes, so capitals come before small letters: M, S, XL, m. `m` and `M`
  // are two different sizes and both are kept.
  auto values = lab::deserialize_pom_values(json::parse_strict(R"({"m":1,"M":2,"XL":3,"S":4})"));
  std::vector<std::string> labels;
  for (const auto& [label, value] : values) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"M", "S", "XL", "m"}));
  EXPECT_EQ(values.at("m").value, 1.0);
}

TEST(SectionInputs, BomLineInputMessages) {
  auto read = [](const Json& v) { lab::deserialize_bom_line_input(v); };
  // The number 9223372036854775808 is one above the largest i64, so it is an integer of the right
  // kind with a wrong value, and the message says "invalid value" instead of "invalid type". The
  // id -5 reads, because whether a colourway exists is not decided here. With both `line_code` and
  // `group_name` wrong, the message is about 7, the group name: the keys of an object are visited
  // in sorted order, not in the order sent. An unknown key is likewise reported before a missing
  // one.
  expect_decode_messages(
      read,
      {
          {R"({"line_code":"F-01","group_name":"main fabric","component":"Jersey"})", "(read)"},
          {R"({"line_code":"F-01","group_name":"g"})", "missing field `component`"},
          {"{}", "missing field `line_code`"},
          {R"({"group_name":"g"})", "missing field `line_code`"},
          {R"({"line_code":"F","group_name":"g","component":"c","gsm":true})",
           "invalid type: boolean `true`, expected f64"},
          {R"({"line_code":"F","group_name":"g","component":"c","gsm":160,"composition":null})",
           "(read)"},
          {R"({"line_code":"F","group_name":"g","component":"c","sort_order":2.5})",
           "invalid type: floating point `2.5`, expected i64"},
          {R"({"line_code":"F","group_name":"g","component":"c","sort_order":null})",
           "invalid type: null, expected i64"},
          {R"({"line_code":"F","group_name":"g","component":"c","wastage_pct":null})",
           "invalid type: null, expected f64"},
          {R"({"line_code":"F","group_name":"g","component":"c","approval_status":null})",
           "invalid type: null, expected a string"},
          {R"({"line_code":"F","group_name":"g","component":"c","colourway_id":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"({"line_code":"F","group_name":"g","component":"c","colourway_id":-5})", "(read)"},
          {R"({"line_code":"F","group_name":"g","component":"c","gsm":"160"})",
           R"(invalid type: string "160", expected f64)"},
          {R"({"Line_Code":"F","group_name":"g","component":"c"})",
           "unknown field `Line_Code`, expected " + kBomFields},
          {R"({"component":"c","zzz":1})", "unknown field `zzz`, expected " + kBomFields},
          {R"({"line_code":5,"group_name":7,"component":"c"})",
           "invalid type: integer `7`, expected a string"},
          {R"("F-01")", R"(invalid type: string "F-01", expected struct BomLineInput)"},
          {"null", "invalid type: null, expected struct BomLineInput"},
          {R"(["F","g","c"])", "(read)"},
          {R"(["F","g"])", "invalid length 2, expected struct BomLineInput with 26 elements"},
          {"[]", "invalid length 0, expected struct BomLineInput with 26 elements"},
          {kBomArray, "(read)"},
          {with_extra(kBomArray), "invalid length 27, expected fewer elements in array"},
          {R"(["F","g","c",null])", "invalid type: null, expected a string"},
          {R"(["F","g","c","",null])", "(read)"},
      });
}

TEST(SectionInputs, BomLineInputDefaultsAndList) {
  // Three elements are enough in the array form, since the required fields come first. The unit
  // defaults to empty text here, not to inches as for a measurement. `detail` is the member that
  // the input's `specification` fills.
  auto line =
      lab::deserialize_bom_line_input(json::parse_strict(R"(["F-01","main fabric","Jersey"])"));
  EXPECT_EQ(line.detail, "");
  EXPECT_EQ(line.placement, "");
  EXPECT_EQ(line.unit, "");
  EXPECT_EQ(line.wastage_pct, 0.0);
  EXPECT_EQ(line.approval_status, "pending");
  EXPECT_EQ(line.sort_order, 0);
  EXPECT_FALSE(line.gsm);
  EXPECT_FALSE(line.dimension_spec);

  auto read_list = [](const Json& v) { lab::deserialize_bom_line_inputs(v); };
  // Reading stops at the first bad element. The first two lines are good and the third has two
  // elements, so the message is about length 2. The empty array and the 7 after it would give
  // other messages and are not reached.
  expect_decode_messages(read_list, {
                                        {"[]", "(read)"},
                                        {"{}", "invalid type: map, expected a sequence"},
                                        {"null", "invalid type: null, expected a sequence"},
                                        {R"([["A","g","c"],["B","g","c"],["C","g"],[],7])",
                                         "invalid length 2, expected struct BomLineInput with 26 "
                                         "elements"},
                                    });
}

TEST(SectionInputs, ConstructionCalloutAndScheduleMessages) {
  auto op = [](const Json& v) { lab::ConstructionOpInput::descriptor().read(v); };
  // `op_no` must be written as an integer: 10.0 is refused although it is whole. `thread_bom_line`
  // is one suffix short of a real field. Because unknown names are refused, such a slip fails the
  // save instead of quietly losing the link to the thread.
  expect_decode_messages(
      op,
      {
          {R"({"op_no":10,"operation":"Join shoulders"})", "(read)"},
          {R"({"op_no":10})", "missing field `operation`"},
          {R"({"operation":"x"})", "missing field `op_no`"},
          {R"({"op_no":10.0,"operation":"x"})",
           "invalid type: floating point `10.0`, expected i64"},
          {R"({"op_no":1,"operation":"x","critical":null})",
           "invalid type: null, expected a boolean"},
          {R"({"op_no":1,"operation":"x","spi":12})", "(read)"},
          {"[]", "invalid length 0, expected struct ConstructionOpInput with 14 elements"},
          {"[1]", "invalid length 1, expected struct ConstructionOpInput with 14 elements"},
          {R"([1,"x"])", "(read)"},
          {R"({"op_no":1,"operation":"x","thread_bom_line":3})",
           unknown_field_message(
               "thread_bom_line",
               {"op_no", "operation", "stitch_type", "spi", "seam_allowance_value",
                "seam_allowance_unit", "thread_bom_line_id", "machine", "specification", "critical",
                "sort_order", "iso_stitch_class", "spi_tolerance", "finished_dimension"})},
      });

  auto callout = [](const Json& v) { lab::CalloutInput::descriptor().read(v); };
  // The length in the message is the position where the first required element is lacking, not the
  // length sent. Position 2 is optional, so `["D-01"]` gets past it as if it were null and fails
  // at the view with "length 2", the same as `["D-01",null]`. With the view present it fails at
  // the feature with "length 3". The BOM line ids may be left out but not sent as null, and each
  // must be an integer.
  expect_decode_messages(
      callout,
      {
          {R"({"callout_code":"D-01","view":"front","feature":"Collar"})", "(read)"},
          {R"({"callout_code":"D-01","view":"front"})", "missing field `feature`"},
          {"[]", "invalid length 0, expected struct CalloutInput with 10 elements"},
          {R"(["D-01"])", "invalid length 2, expected struct CalloutInput with 10 elements"},
          {R"(["D-01",null])", "invalid length 2, expected struct CalloutInput with 10 elements"},
          {R"(["D-01",null,"front"])",
           "invalid length 3, expected struct CalloutInput with 10 elements"},
          {R"(["D-01",null,"front","Collar"])", "(read)"},
          {R"({"callout_code":"D","view":"v","feature":"f","bom_line_ids":null})",
           "invalid type: null, expected a sequence"},
          {R"({"callout_code":"D","view":"v","feature":"f","bom_line_ids":[1,"2"]})",
           R"(invalid type: string "2", expected i64)"},
          {R"({"callout_code":"D","view":"v","feature":"f","bom_line_ids":[1.0]})",
           "invalid type: floating point `1.0`, expected i64"},
      });
  auto c = lab::CalloutInput::descriptor().read(
      json::parse_strict(R"({"callout_code":"D","view":"v","feature":"f","bom_line_ids":[12,7]})"));
  // The ids stay in the order sent, 12 before 7. The reader does not sort them.
  EXPECT_EQ(c.bom_line_ids, (std::vector<int64_t>{12, 7}));

  auto milestone = [](const Json& v) { lab::ScheduleMilestoneInput::descriptor().read(v); };
  // Only the first field is required, so `{"milestone":...}` alone reads. `status` has a default
  // and therefore refuses null. The last array has nine elements for eight fields and fails on the
  // extra one, although the eight before it are good.
  expect_decode_messages(
      milestone,
      {
          {R"({"milestone":"Proto sample"})", "(read)"},
          {R"({"milestone":5})", "invalid type: integer `5`, expected a string"},
          {R"({"milestone":"x","status":null})", "invalid type: null, expected a string"},
          {R"({"milestone":"x","due_date":"2025-01-01"})",
           unknown_field_message("due_date", {"milestone", "planned_date", "actual_date", "status",
                                              "note", "sort_order", "deliverables", "owner"})},
          {"[]", "invalid length 0, expected struct ScheduleMilestoneInput with 8 elements"},
          {R"(["Proto sample","2025-03-01"])", "(read)"},
          {R"(["m",null,null,"planned",null,0,null,null,"x"])",
           "invalid length 9, expected fewer elements in array"},
      });
  // The second position is the planned date, which is kept as the text that was sent. The six
  // positions after it are missing and take their defaults.
  auto entry = lab::ScheduleMilestoneInput::descriptor().read(
      json::parse_strict(R"(["Proto sample","2025-03-01"])"));
  EXPECT_EQ(entry.planned_date, "2025-03-01");
  EXPECT_EQ(entry.status, "planned");
}

TEST(SectionInputs, QcListsAndSection) {
  auto checkpoints = [](const Json& v) { lab::deserialize_qc_checkpoint_inputs(v); };
  // A null inside the list is refused as a checkpoint, and a null in place of the list as a
  // sequence, so the message tells which level was wrong. `critical` takes true or false only, not
  // 1. Both `stage` and `checkpoint` are required, and for an empty object the first of them is
  // named.
  expect_decode_messages(
      checkpoints,
      {
          {R"([{"stage":"final AQL","checkpoint":"Shade"}])", "(read)"},
          {R"([{"stage":"s","checkpoint":"c","critical":1}])",
           "invalid type: integer `1`, expected a boolean"},
          {R"([{}])", "missing field `stage`"},
          {R"([{"Stage":"s","checkpoint":"c"}])",
           "unknown field `Stage`, expected one of `stage`, `checkpoint`, `critical`, "
           "`sort_order`"},
          {R"([["s"]])", "invalid length 1, expected struct QcCheckpointInput with 4 elements"},
          {R"([["s","c",true,1,2]])", "invalid length 5, expected fewer elements in array"},
          {"[null]", "invalid type: null, expected struct QcCheckpointInput"},
          {"null", "invalid type: null, expected a sequence"},
      });
  auto lab_tests = [](const Json& v) { lab::deserialize_lab_test_inputs(v); };
  // `method_standard` may be null but must otherwise be text, so the number 105 is refused. It
  // also stands second in the array form, between the two required fields: `["t","ISO 105"]` is
  // therefore still without its requirement and fails with "length 2". `result_status` is the
  // other way round: it can be left out but not be null.
  expect_decode_messages(
      lab_tests,
      {
          {R"([{"test_name":"Pilling","requirement":"Grade 4","method_standard":null}])", "(read)"},
          {R"([{"test_name":"t","requirement":"r","result_status":null}])",
           "invalid type: null, expected a string"},
          {R"([{"test_name":"t","requirement":"r","method_standard":105}])",
           "invalid type: integer `105`, expected a string"},
          {R"([{"test_name":"t"}])", "missing field `requirement`"},
          {R"([{}])", "missing field `test_name`"},
          {R"([{"test_name":"t","requirement":"r","sort_order":3.5}])",
           "invalid type: floating point `3.5`, expected i64"},
          {R"([["t",null]])", "invalid length 2, expected struct LabTestInput with 7 elements"},
          {R"([["t","ISO 105"]])",
           "invalid length 2, expected struct LabTestInput with 7 elements"},
          {R"([["t","ISO 105","r"]])", "(read)"},
          {R"([{"test_name":"t","requirement":"r","result":"pass"}])",
           "unknown field `result`, expected one of `test_name`, `method_standard`, `requirement`, "
           "`applies_to`, `sort_order`, `result_status`, `result_value`"},
          {"[5]", "invalid type: integer `5`, expected struct LabTestInput"},
      });

  auto section = [](const Json& v) { lab::deserialize_qc_section_input(v); };
  // Either list may be missing, so `{}` reads and gives two empty ones, but null is not a way to
  // leave one out. When both lists are bad, the checkpoints are reported first.
  expect_decode_messages(
      section,
      {
          {"{}", "(read)"},
          {R"({"notes":"x"})", "unknown field `notes`, expected `checkpoints` or `lab_tests`"},
          {R"({"checkpoints":null})", "invalid type: null, expected a sequence"},
          {R"({"checkpoints":[{}],"lab_tests":[{}]})", "missing field `stage`"},
          {R"({"lab_tests":[{"test_name":"t"}]})", "missing field `requirement`"},
      });
  // The two forms can be mixed in one body: the checkpoint comes as an array, with its text at
  // position 2, and the lab test as an object. A test sent without a result counts as not tested.
  auto both = lab::deserialize_qc_section_input(json::parse_strict(
      R"({"checkpoints":[["incoming","Fabric shade"]],"lab_tests":[{"test_name":"t","requirement":"r"}]})"));
  ASSERT_EQ(both.checkpoints.size(), 1u);
  EXPECT_EQ(both.checkpoints[0].checkpoint, "Fabric shade");
  ASSERT_EQ(both.lab_tests.size(), 1u);
  EXPECT_EQ(both.lab_tests[0].result_status, "not_tested");
}

TEST(SectionInputs, DetailsInputMessages) {
  auto read = [](const Json& v) { lab::deserialize_details_input(v); };
  // No field is required, and null is accepted where the other records refuse it, even for the
  // flag `artwork_none_confirmed`. A value of the wrong kind still fails, down to a single element
  // of `key_features`. This record has no array form, so `[]` is refused for its kind and not for
  // its length. The expected names are the 40 fields in struct order.
  expect_decode_messages(
      read,
      {
          {"{}", "(read)"},
          {R"({"care_text":"x"})",
           unknown_field_message(
               "care_text", {"design_intent",     "fit_intent",         "key_features",
                             "care_library_id",   "care_text_en",       "care_text_bn",
                             "care_symbols",      "shrinkage_max_pct",  "measurements_basis",
                             "fold_method",       "folded_dimensions",  "polybag_spec",
                             "hangtag_position",  "pcs_per_carton",     "carton_spec",
                             "net_weight_value",  "gross_weight_value", "weight_unit",
                             "production_ratio",  "aql_level",          "aql_critical",
                             "aql_major",         "aql_minor",          "measurement_audit_min_pcs",
                             "compliance_mode",   "deviation_rule",     "artwork_none_confirmed",
                             "season_label",      "department",         "origin_country",
                             "fibre_content",     "main_label_spec",    "care_label_spec",
                             "hangtag_spec",      "carton_marks",       "barcode_spec",
                             "sampling_standard", "inspection_level",   "sampling_type",
                             "notes_to_factory"})},
          {R"({"pcs_per_carton":24.0})", "invalid type: floating point `24.0`, expected i64"},
          {R"({"pcs_per_carton":"24"})", R"(invalid type: string "24", expected i64)"},
          {R"({"artwork_none_confirmed":1})", "invalid type: integer `1`, expected a boolean"},
          {R"({"key_features":["Soft",1]})", "invalid type: integer `1`, expected a string"},
          {R"({"key_features":"Soft"})", R"(invalid type: string "Soft", expected a sequence)"},
          {R"({"aql_major":"2","fit_intent":3})", R"(invalid type: string "2", expected f64)"},
          {R"({"key_features":null,"production_ratio":null,"artwork_none_confirmed":null})",
           "(read)"},
          {"[]", "invalid type: sequence, expected struct DetailsInput"},
      });

  auto details = lab::deserialize_details_input(json::parse_strict(
      R"({"care_text_en":"Wash cold","aql_major":2,"production_ratio":{"S":1,"M":2},"key_features":[]})"));
  EXPECT_EQ(details.care_text_en, "Wash cold");
  EXPECT_EQ(details.aql_major, 2.0);
  // The ratio is kept as a JSON value and compared as one, so S before M in the body and M before
  // S here are equal.
  EXPECT_EQ(details.production_ratio, json::parse_strict(R"({"M":2,"S":1})"));
  // An empty list that was sent is a value of its own. `care_symbols` was not sent and stays
  // unset, so the two cases can be told apart after reading.
  EXPECT_EQ(details.key_features, std::vector<std::string>{});
  EXPECT_FALSE(details.care_symbols);
  EXPECT_FALSE(details.artwork_none_confirmed);
  EXPECT_FALSE(details.design_intent);

  auto null_ratio =
      lab::deserialize_details_input(json::parse_strict(R"({"production_ratio":null})"));
  // A null ratio reads the same as one that was left out.
  EXPECT_FALSE(null_ratio.production_ratio);
  // Apart from null, the reader takes a ratio of whatever JSON kind and keeps it unchanged.
  // `false` is in the list to show that it is not mistaken for a missing value.
  for (const char* kept : {"[1,2]", "3", R"("1:2:2:1")", "false"}) {
    auto d = lab::deserialize_details_input(
        json::parse_strict(std::string(R"({"production_ratio":)") + kept + "}"));
    EXPECT_EQ(d.production_ratio, json::parse_strict(kept)) << kept;
  }
}

// A production ratio must fit the sealed snapshot, where it stands two levels
// down: a body the strict reader takes (128 levels in all) can still hold a
// ratio too deep for that.
TEST(SectionInputs, ProductionRatioNestingFitsTheSnapshot) {
  // A depth of 2 gives `{"production_ratio":[[]]}`. The object around the ratio adds one level of
  // its own to the body.
  auto body_with_ratio_depth = [](int depth) {
    return R"({"production_ratio":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // The limit is 126: two levels down in the snapshot, such a ratio reaches 128 in all, the
  // deepest that the strict reader takes.
  auto fits = json::parse_strict(body_with_ratio_depth(lab::kFreeValueDepth));
  EXPECT_NO_THROW(lab::deserialize_details_input(fits));
  // One level more makes the ratio 127 deep and the body 128, which the strict reader still
  // accepts. The refusal therefore comes from the details reader, while in the snapshot the ratio
  // would have reached 129.
  auto too_deep = json::parse_strict(body_with_ratio_depth(lab::kFreeValueDepth + 1));
  EXPECT_EQ(
      testing::decode_message([](const Json& v) { lab::deserialize_details_input(v); }, too_deep),
      "invalid value: sequence, expected a value nested at most 126 levels deep");
}

}  // namespace
}  // namespace loomaris
