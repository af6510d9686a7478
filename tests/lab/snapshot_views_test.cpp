// The document view of a frozen snapshot: each view record's defaults, the
// keys it skips and the refusals that end the whole read; the snapshot root in
// its object and array forms; the nesting bound.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/json_depth.hpp"
#include "lab/manual_quote_input.hpp"
#include "lab/views/snapshot_view.hpp"
#include "support/decode_cases.hpp"

namespace loomaris {
namespace {

using lab::SnapshotView;
using testing::decode_message;
using testing::expect_decode_messages;

// Turns a text into a view for the tests that look at values. The text passes the strict parser
// first, so what reaches the view reader is already well-formed JSON.
SnapshotView view_of(std::string_view text) {
  return lab::deserialize_snapshot_view(json::parse_strict(text));
}

// In these tables each text is paired with the message of the refusal it causes, and "(read)"
// stands for a text that is accepted. The first refusal ends the read, so a text with two faults
// shows which one is met first.
TEST(SnapshotViews, RootObjectForm) {
  auto read = [](const Json& v) { lab::deserialize_snapshot_view(v); };
  // Null is accepted where the view's field is optional (garment_class, style, chart, details) and
  // refused for version_label and the lists. Keys must match exactly: "Poms" and "poms " are
  // unknown keys, so their unfit values are skipped. In the case with poms and approvals, poms
  // comes first in the text, yet the message is about approvals, because "approvals" sorts before
  // "poms".
  expect_decode_messages(
      read,
      {
          {R"({"garment_class":null,"style":null,"chart":null,"details":null})", "(read)"},
          {R"({"version_label":null})", "invalid type: null, expected a string"},
          {R"({"version_label":3})", "invalid type: integer `3`, expected a string"},
          {R"({"style":"x"})", R"(invalid type: string "x", expected struct StyleView)"},
          {R"({"chart":true})", "invalid type: boolean `true`, expected struct ChartView"},
          {R"({"details":7})", "invalid type: integer `7`, expected struct DetailsView"},
          {R"({"poms":null})", "invalid type: null, expected a sequence"},
          {R"({"colourways":{}})", "invalid type: map, expected a sequence"},
          {R"({"colourways":null})", "invalid type: null, expected a sequence"},
          {R"({"size_set":[38]})", "invalid type: integer `38`, expected a string"},
          {R"({"size_set":null})", "invalid type: null, expected a sequence"},
          {R"({"Poms":null,"poms ":5})", "(read)"},
          // Members are met in byte order of their keys, list elements in order.
          {R"({"poms":null,"approvals":[1]})",
           "invalid type: integer `1`, expected struct ApprovalView"},
          {R"({"version_label":null,"poms":[7]})",
           "invalid type: integer `7`, expected struct PomView"},
          {R"({"assets":[{},{},{"asset_id":"5"}]})", R"(invalid type: string "5", expected i64)"},
          {R"("x")", R"(invalid type: string "x", expected struct SnapshotView)"},
          {"5", "invalid type: integer `5`, expected struct SnapshotView"},
          {"true", "invalid type: boolean `true`, expected struct SnapshotView"},
          {"null", "invalid type: null, expected struct SnapshotView"},
      });

  // No key is required. A missing one leaves the field at its default, so the empty object equals
  // a view that was never filled.
  EXPECT_EQ(view_of("{}"), SnapshotView{});
  // These four keys belong to the document but not to the view. The poms inside legacy_pack is not
  // a list, which does no harm because a skipped member's content is not matched against the
  // root's fields.
  EXPECT_EQ(view_of(R"({"format":"loomaris-tech-pack","provenance":"structured","version_no":3,)"
                    R"("legacy_pack":{"poms":"not a list","x":[1,{"y":null}]}})"),
            SnapshotView{});

  // An older writer's document without the four later lists.
  auto older = view_of(R"({"version_label":"V2","source":"","size_set":["S","M"],)"
                       R"("qc_checkpoints_old":5,"style":["C1","Tee"]})");
  EXPECT_EQ(older.version_label, "V2");
  EXPECT_EQ(older.size_set, (std::vector<std::string>{"S", "M"}));
  ASSERT_TRUE(older.style);
  // The style was given as an array inside a root in object form, so each record may choose its
  // form on its own. Two elements fill code and name, the first two fields, and the rest keep
  // their defaults.
  EXPECT_EQ(older.style->code, "C1");
  EXPECT_EQ(older.style->name, "Tee");
  EXPECT_FALSE(older.style->target_price);
  // The key qc_checkpoints_old does not count as qc_checkpoints, so its number 5 is skipped and
  // the list stays empty, as do the lists the text never mentions.
  EXPECT_TRUE(older.qc_checkpoints.empty() && older.schedule.empty() && older.assets.empty());
}

// A root given as an array fills the fields in their declared order. It may stop early, but it may
// not run past the last field.
TEST(SnapshotViews, RootArrayForm) {
  auto read = [](const Json& v) { lab::deserialize_snapshot_view(v); };
  // One element for each of the 23 fields: null where the field is optional, an empty list where a
  // list is required. Position 6 is size_set, 10 is chart, 11 to 16 are the lists from colourways
  // to artwork, 17 is details, and 18 to 22 are the remaining lists.
  const std::string all_empty =
      R"(["V1",null,"Draft","structured",null,null,[],null,null,null,null,[],[],[],[],[],[],)"
      R"(null,[],[],[],[],[]])";
  // The position decides whether null is allowed. The seventh element is size_set and the twelfth
  // is colourways, both lists, so null ends the read there, while the nulls before them stand for
  // optional fields. The case of length 24 is made by cutting the closing bracket off the full
  // array and appending one more element.
  expect_decode_messages(
      read,
      {
          {"[]", "(read)"},
          {all_empty, "(read)"},
          {"[null]", "invalid type: null, expected a string"},
          {R"(["V1",null,"D","s",null,null,null])", "invalid type: null, expected a sequence"},
          {R"(["V1",null,"D","s",null,null,[],null,null,null,null,null])",
           "invalid type: null, expected a sequence"},
          {all_empty.substr(0, all_empty.size() - 1) + R"(,"anything"])",
           "invalid length 24, expected fewer elements in array"},
          // An error among the first 23 is reported instead of the length, and
          // nothing after it is read.
          {R"(["V1",null,"D","s",null,null,[],null,null,null,null,[],[5],"x",1,2,3,4,5,6,7,8,9,0])",
           "invalid type: integer `5`, expected struct PomView"},
      });

  EXPECT_EQ(view_of("[]"), SnapshotView{});
  // Three elements reach as far as lifecycle_status; source, the fourth field, keeps its empty
  // default.
  auto three = view_of(R"(["V1","polo","Draft"])");
  EXPECT_EQ(three.garment_class, "polo");
  EXPECT_EQ(three.lifecycle_status, "Draft");
  EXPECT_EQ(three.source, "");

  // The same values by position and by key give the same view.
  const std::string values[] = {
      R"("V3")",
      R"("polo")",
      R"("Issued for Proto")",
      R"("structured")",
      R"({"code":"ST-1","name":"Polo","target_price":12,"moq_per_colour":300,"lead_days":60,"status":"active"})",
      R"("M")",
      R"(["S","M","L"])",
      R"("cm")",
      R"("flat")",
      R"("export")",
      R"({"id":4,"name":"Core","version":2})",
      R"([{"name":"Navy","is_primary":true,"id":1,"sort_order":0,"swatch_asset_id":null}])",
      R"([{"code":"A","name":"Chest","graded":true,"values":{"M":52}}])",
      R"([{"id":9,"line_code":"F-01","wastage_pct":5,"approval_status":"pending"}])",
      R"([{"id":7,"op_no":10,"operation":"Join","thread_bom_line_id":9}])",
      R"([{"callout_code":"D-01","view":"front","feature":"Collar","bom_line_ids":[9]}])",
      R"([{"technique":"print","same_all_sizes":true}])",
      R"({"design_intent":"Clean","key_features":["Soft"],"production_ratio":{"M":2}})",
      R"([{"stage":"final","checkpoint":"Shade","critical":true}])",
      R"([{"test_name":"Pilling","requirement":"4","result_status":"pass"}])",
      R"([{"stage":"sample","decision":"approved","actor_role":"ceo","note":5}])",
      R"([{"milestone":"Proto","status":"planned"}])",
      R"([{"asset_id":11,"role":"cover_render","link_id":3}])",
  };
  // Same order as the values above, because both are indexed together below. A field added to the
  // view needs an entry in both arrays at the same place, and the count in the loop has to follow.
  const char* keys[] = {"version_label",
                        "garment_class",
                        "lifecycle_status",
                        "source",
                        "style",
                        "base_size",
                        "size_set",
                        "measurement_unit",
                        "measurement_condition",
                        "compliance_mode",
                        "chart",
                        "colourways",
                        "poms",
                        "bom",
                        "construction",
                        "callouts",
                        "artwork",
                        "details",
                        "qc_checkpoints",
                        "lab_tests",
                        "approvals",
                        "schedule",
                        "assets"};
  std::string array = "[", object = "{";
  // Builds both texts from the same pieces, so that they differ in nothing but their form. The
  // comma goes in front of every element except the first.
  for (size_t i = 0; i < 23; ++i) {
    array += (i ? "," : "") + values[i];
    object += std::string(i ? "," : "") + "\"" + keys[i] + "\":" + values[i];
  }
  auto by_position = view_of(array + "]");
  auto by_key = view_of(object + "}");
  // The object's members are read in byte order of their keys and the array's elements in field
  // order, yet the result has to be the same.
  EXPECT_EQ(by_position, by_key);
  // The text holds the integer 12. A field of floating type takes whole numbers too, as the
  // measurement and the wastage below also show.
  EXPECT_EQ(by_key.style->target_price, 12.0);
  EXPECT_EQ(by_key.chart->version, 2);
  // This record also carried id, sort_order and a null swatch_asset_id, none of which the view has
  // a field for.
  EXPECT_EQ(by_key.colourways.at(0).name, "Navy");
  EXPECT_EQ(by_key.poms.at(0).values.at("M"), 52.0);
  EXPECT_EQ(by_key.bom.at(0).wastage_pct, 5.0);
  EXPECT_EQ(by_key.callouts.at(0).bom_line_ids, std::vector<int64_t>{9});
  EXPECT_EQ(by_key.details->production_ratio, json::parse_strict(R"({"M":2})"));
  EXPECT_EQ(by_key.assets.at(0).asset_id, 11);
}

// A details record by position, every element of its field's kind: the lists
// at 2 and 4, the ratio at 16, the flag at 21, the audit pieces last; one
// element more when n is 39.
std::string details_array(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    out += i ? "," : "";
    // Null fits the other positions because those fields are optional. At 2 or 21 it would be
    // refused, as the cases for key_features and artwork_none_confirmed show. With n at 39 the
    // extra element is a null at index 38, so its length is the only thing wrong with the array.
    out += i == 2 || i == 4 ? "[]" : i == 16 ? "{}" : i == 21 ? "true" : i == 37 ? "5" : "null";
  }
  return out + "]";
}

TEST(SnapshotViews, DetailsView) {
  auto read = [](const Json& v) { lab::deserialize_details_view(v); };
  // An i64 field takes 24 but not 24.0, even though the value is whole. 9223372036854775808 is
  // 2^63, one more than an i64 can hold; it is an integer, so the message speaks of an invalid
  // value and not of an invalid type. With both aql_major and fit_intent wrong, aql_major is
  // reported because it sorts first.
  expect_decode_messages(
      read,
      {
          {"{}", "(read)"},
          {R"({"care_library_id":5,"compliance_mode":[1],"unknown":{"a":null}})", "(read)"},
          {R"({"key_features":null})", "invalid type: null, expected a sequence"},
          {R"({"key_features":[null]})", "invalid type: null, expected a string"},
          {R"({"artwork_none_confirmed":null})", "invalid type: null, expected a boolean"},
          {R"({"pcs_per_carton":24})", "(read)"},
          {R"({"pcs_per_carton":24.0})", "invalid type: floating point `24.0`, expected i64"},
          {R"({"pcs_per_carton":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"({"shrinkage_max_pct":"5"})", R"(invalid type: string "5", expected f64)"},
          {R"({"design_intent":[]})", "invalid type: sequence, expected a string"},
          {R"({"design_intent":{}})", "invalid type: map, expected a string"},
          {R"({"aql_major":"x","fit_intent":1})", R"(invalid type: string "x", expected f64)"},
          {details_array(38), "(read)"},
          {details_array(39), "invalid length 39, expected fewer elements in array"},
          {R"(["intent","fit",["a"]])", "(read)"},
      });
  auto empty = lab::deserialize_details_view(json::parse_strict("{}"));
  // A ratio that was not given is JSON null, not an empty object.
  EXPECT_TRUE(empty.production_ratio.is_null());
  EXPECT_FALSE(empty.artwork_none_confirmed);
  EXPECT_TRUE(empty.key_features.empty());
  EXPECT_FALSE(empty.design_intent);
  EXPECT_EQ(lab::deserialize_details_view(json::parse_strict(R"({"shrinkage_max_pct":5})"))
                .shrinkage_max_pct,
            5.0);
  // The ratio has no fixed shape: an object, an array, a number, a string and null are each kept
  // as they came, without conversion.
  for (const char* ratio : {"{\"S\":1}", "[1,2]", "3", "\"1:2\"", "null"}) {
    auto d = lab::deserialize_details_view(
        json::parse_strict(std::string(R"({"production_ratio":)") + ratio + "}"));
    EXPECT_EQ(d.production_ratio, json::parse_strict(ratio)) << ratio;
  }
  // The array form: the last three fields stand in their own order.
  auto by_position = lab::deserialize_details_view(json::parse_strict(details_array(38)));
  // The 5 stands at index 37, the last position. If one field were missing or out of place in the
  // reader, the 5 would meet another field or run past the end.
  EXPECT_EQ(by_position.measurement_audit_min_pcs, 5);
  // Set by the true at index 21; the default is false, so this cannot pass by accident.
  EXPECT_TRUE(by_position.artwork_none_confirmed);
}

TEST(SnapshotViews, ProductViews) {
  auto pom = [](const Json& v) { lab::deserialize_pom_view(v); };
  // The keys id, grade_rule and sort_order are skipped whatever their type. In the two maps the
  // entries are checked as well: values takes numbers only, display_values strings only, and a
  // null entry is refused. The long array has 21 elements for 20 fields. In the case with unit and
  // base_size, base_size is met first.
  expect_decode_messages(
      pom,
      {
          {R"({"id":4,"grade_rule":"x","sort_order":"y"})", "(read)"},
          {R"({"code":null})", "invalid type: null, expected a string"},
          {R"({"tolerance_unit":null})", "(read)"},
          {R"({"graded":null})", "invalid type: null, expected a boolean"},
          {R"({"graded":1})", "invalid type: integer `1`, expected a boolean"},
          {R"({"tolerance_value":true})", "invalid type: boolean `true`, expected f64"},
          {R"({"values":null})", "invalid type: null, expected a map"},
          {R"({"values":{"M":null}})", "invalid type: null, expected f64"},
          {R"({"values":{"M":"12"}})", R"(invalid type: string "12", expected f64)"},
          {R"({"display_values":{"M":28}})", "invalid type: integer `28`, expected a string"},
          {R"({"unit":1,"base_size":true})", "invalid type: boolean `true`, expected a string"},
          {R"(["C1","Chest"])", "(read)"},
          {"[null]", "invalid type: null, expected a string"},
          {R"(["","","","","",null,null,null,false,null,false,null,null,null,null,null,null,null,{},{},1])",
           "invalid length 21, expected fewer elements in array"},
          {"42", "invalid type: integer `42`, expected struct PomView"},
          {"null", "invalid type: null, expected struct PomView"},
      });
  // "Code" with a capital is an unknown key, so the result equals a record with nothing set.
  auto defaults = lab::deserialize_pom_view(json::parse_strict(R"({"Code":"A1"})"));
  EXPECT_EQ(defaults, lab::PomView{});
  // The sizes are written as S, M, L, XL but come back as L, M, S, XL. The map sorts its labels by
  // their bytes, so code that needs the sizes in garment order cannot get it from here.
  auto ordered =
      lab::deserialize_pom_view(json::parse_strict(R"({"values":{"S":1,"M":2,"L":3,"XL":4}})"));
  std::vector<std::string> labels;
  for (const auto& [label, value] : ordered.values) labels.push_back(label);
  EXPECT_EQ(labels, (std::vector<std::string>{"L", "M", "S", "XL"}));

  auto bom = [](const Json& v) { lab::deserialize_bom_view(v); };
  // Optional and required numbers differ: gsm may be null, but id and wastage_pct may not. The
  // money field unit_cost_minor is an integer count, so 125.0 is refused. When currency and
  // wastage_pct are both wrong, currency is reported, being first in byte order. The last array
  // has 24 elements for 23 fields.
  expect_decode_messages(
      bom,
      {
          {R"({"colourway_id":1,"vendor_id":2,"swatch_ref":3,"approval_status":4,"sort_order":5})",
           "(read)"},
          {R"({"id":null})", "invalid type: null, expected i64"},
          {R"({"id":7.5})", "invalid type: floating point `7.5`, expected i64"},
          {R"({"id":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"({"unit_cost_minor":125.0})", "invalid type: floating point `125.0`, expected i64"},
          {R"({"wastage_pct":null})", "invalid type: null, expected f64"},
          {R"({"placement":null})", "invalid type: null, expected a string"},
          {R"({"gsm":false})", "invalid type: boolean `false`, expected f64"},
          {R"({"wastage_pct":null,"currency":5})", "invalid type: integer `5`, expected a string"},
          {R"([5,"B1"])", "(read)"},
          {R"([0,"","","","",null,null,null,null,"",null,"",0,null,null,null,null,null,null,null,null,null,null,1])",
           "invalid length 24, expected fewer elements in array"},
          {"true", "invalid type: boolean `true`, expected struct BomView"},
      });
  EXPECT_EQ(lab::deserialize_bom_view(json::parse_strict("{}")), lab::BomView{});
  // The reader checks types, not ranges, so a negative id is read as it stands.
  auto line =
      lab::deserialize_bom_view(json::parse_strict(R"({"id":-3,"wastage_pct":3,"gsm":160})"));
  EXPECT_EQ(line.id, -3);
  EXPECT_EQ(line.wastage_pct, 3.0);
  EXPECT_EQ(line.gsm, 160.0);

  auto colourways = [](const Json& v) { lab::deserialize_colourway_views(v); };
  // One list may mix records in object form, empty ones and records in array form. A flag must be
  // a real boolean; neither 1 nor "true" is converted. In ["Navy"] the string takes the place of a
  // whole record and is refused, while ["Sand"] inside the list is a record in array form with its
  // name set.
  expect_decode_messages(
      colourways,
      {
          {R"([{"id":1,"sort_order":0,"swatch_asset_id":null,"name":"Navy"},{},[],["Sand"]])",
           "(read)"},
          {R"([{"lab_dip_a_status":null}])", "invalid type: null, expected a string"},
          {R"([{"hex":null}])", "(read)"},
          {R"([{"is_primary":null}])", "invalid type: null, expected a boolean"},
          {R"([{"is_primary":1}])", "invalid type: integer `1`, expected a boolean"},
          {R"([{"is_primary":"true"}])", R"(invalid type: string "true", expected a boolean)"},
          {R"([["a",null,null,null,null,"","","",null,false,null,"x"]])",
           "invalid length 12, expected fewer elements in array"},
          {R"(["Navy"])", R"(invalid type: string "Navy", expected struct ColourwayView)"},
          {"[]", "(read)"},
      });
  auto skipped = lab::deserialize_colourway_views(json::parse_strict(R"([{"Name":"Navy"}])"));
  EXPECT_EQ(skipped.at(0), lab::ColourwayView{});
}

// The same rules for the remaining records: unknown keys are skipped, null passes only for
// optional fields, numbers are not converted from strings, and an array may not be longer than the
// record has fields.
TEST(SnapshotViews, SectionViews) {
  auto artwork = [](const Json& v) { lab::deserialize_artwork_view(v); };
  // The count fields are integers, so 8000.5 stitches are refused, while a colour_count of -1 is
  // read because no range is checked. The longest array has 16 elements for 15 fields.
  expect_decode_messages(
      artwork,
      {
          {R"({"id":1,"motif_asset_id":"x","same_all_sizes":[1]})", "(read)"},
          {R"({"technique":null})", "invalid type: null, expected a string"},
          {R"({"motif_name":null,"width_value":12})", "(read)"},
          {R"({"width_value":"12"})", R"(invalid type: string "12", expected f64)"},
          {R"({"stitch_count_est":8000.5})", "invalid type: floating point `8000.5`, expected i64"},
          {R"({"colour_count":-1,"stitch_count_est":null})", "(read)"},
          {R"({"colour_count":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {R"({"technique":5,"backing":true})", "invalid type: boolean `true`, expected a string"},
          {R"(["Screen print"])", "(read)"},
          {"[null]", "invalid type: null, expected a string"},
          {R"(["",null,null,null,null,null,null,null,null,null,null,null,null,null,null,1])",
           "invalid length 16, expected fewer elements in array"},
          {"7", "invalid type: integer `7`, expected struct ArtworkView"},
      });
  EXPECT_EQ(lab::deserialize_artwork_view(json::parse_strict(R"({"Technique":"x"})")),
            lab::ArtworkView{});

  auto callouts = [](const Json& v) { lab::deserialize_callout_view_list(v); };
  // The ids in bom_line_ids are checked one by one, so a string among them ends the read. The list
  // itself may be empty but not null.
  expect_decode_messages(
      callouts, {
                    {R"([{"id":1,"sort_order":{},"note":[1]},{}])", "(read)"},
                    {R"([{"x":"1"}])", R"(invalid type: string "1", expected f64)"},
                    {R"([{"asset_id":7.0}])", "invalid type: floating point `7.0`, expected i64"},
                    {R"([{"bom_line_ids":null}])", "invalid type: null, expected a sequence"},
                    {R"([{"bom_line_ids":["9"]}])", R"(invalid type: string "9", expected i64)"},
                    {R"([{"view":null}])", "invalid type: null, expected a string"},
                    {R"([["C1",null,"front"]])", "(read)"},
                    {R"([["C1",null,"front","f",null,null,null,[],1]])",
                     "invalid length 9, expected fewer elements in array"},
                    {R"(["C1"])", R"(invalid type: string "C1", expected struct CalloutView)"},
                    {"{}", "invalid type: map, expected a sequence"},
                });

  auto ops = [](const Json& v) { lab::deserialize_op_view_list(v); };
  // The critical flag and op_no may be left out but not set to null. For a required field, a
  // missing key and a null are two different things.
  expect_decode_messages(
      ops, {
               {R"([{},{"thread_bom_line_id":"x","sort_order":null}])", "(read)"},
               {R"([{"critical":null}])", "invalid type: null, expected a boolean"},
               {R"([{"op_no":null}])", "invalid type: null, expected i64"},
               {R"([{"op_no":"10"}])", R"(invalid type: string "10", expected i64)"},
               {R"([{"op_no":10.0}])", "invalid type: floating point `10.0`, expected i64"},
               {"[5]", "invalid type: integer `5`, expected struct OpView"},
           });
  auto qc = [](const Json& v) { lab::deserialize_qc_view_list(v); };
  // A checkpoint has three fields, so an array of two leaves critical at its default and one of
  // four is too long. An empty object does not pass for an empty list.
  expect_decode_messages(
      qc, {
              {R"([["s","c"]])", "(read)"},
              {R"([["s","c",false,1]])", "invalid length 4, expected fewer elements in array"},
              {R"([{"stage":null}])", "invalid type: null, expected a string"},
              {"{}", "invalid type: map, expected a sequence"},
          });

  auto lab_tests = [](const Json& v) { lab::deserialize_lab_test_view_list(v); };
  // Null is fine for result_status inside a record, but not in place of the whole list.
  expect_decode_messages(
      lab_tests, {
                     {R"([{},{"id":1,"sort_order":2,"result_status":null}])", "(read)"},
                     {R"([{"requirement":null}])", "invalid type: null, expected a string"},
                     {R"([{"result_value":12}])", "invalid type: integer `12`, expected a string"},
                     {R"([["t","m","r"]])", "(read)"},
                     {R"([["t","m","r",null,null,null,7]])",
                      "invalid length 7, expected fewer elements in array"},
                     {"null", "invalid type: null, expected a sequence"},
                 });
  auto approvals = [](const Json& v) { lab::deserialize_approval_view_list(v); };
  // The note and actor_user_id of a sign-off are not part of the view, so a number or a string
  // there goes unnoticed.
  expect_decode_messages(
      approvals,
      {
          {R"([{},{"created_at":null,"note":5,"actor_user_id":"x"}])", "(read)"},
          {R"([{"decision":null}])", "invalid type: null, expected a string"},
          {R"(["approved"])", R"(invalid type: string "approved", expected struct ApprovalView)"},
      });
  auto assets = [](const Json& v) { lab::deserialize_asset_view_list(v); };
  // The path is skipped even as an object. An asset_id must be an integer within i64, though it
  // may be negative.
  expect_decode_messages(
      assets, {
                  {R"([{"asset_id":-3,"caption":null,"path":{"x":1},"link_id":2}])", "(read)"},
                  {R"([{"asset_id":null}])", "invalid type: null, expected i64"},
                  {R"([{"asset_id":7.0}])", "invalid type: floating point `7.0`, expected i64"},
                  {R"([{"asset_id":9223372036854775808}])",
                   "invalid value: integer `9223372036854775808`, expected i64"},
                  {R"([{"role":null}])", "invalid type: null, expected a string"},
                  {R"([[5,"cover_render"]])", "(read)"},
                  {"[5]", "invalid type: integer `5`, expected struct AssetView"},
              });
  // The outer array is the list and the inner one a single record, whose two elements fill
  // asset_id and role; caption is left empty.
  auto asset = lab::deserialize_asset_view_list(json::parse_strict(R"([[5,"cover_render"]])"));
  EXPECT_EQ(asset.at(0).asset_id, 5);
  EXPECT_EQ(asset.at(0).role, "cover_render");
  EXPECT_FALSE(asset.at(0).caption);

  auto schedule = [](const Json& v) { lab::deserialize_schedule_view_list(v); };
  expect_decode_messages(schedule,
                         {
                             {R"([{"id":1,"sort_order":0}])", "(read)"},
                             {R"([{"status":null}])", "invalid type: null, expected a string"},
                             {R"("none")", R"(invalid type: string "none", expected a sequence)"},
                         });

  auto style = [](const Json& v) { lab::deserialize_style_view(v); };
  // A style has six fields, hence the refusal at seven elements. In that array lead_days is the
  // integer 3, while the object with 30.0 is refused for its type.
  expect_decode_messages(
      style, {
                 {R"({"code":"C","status":null,"id":1,"season_id":2})", "(read)"},
                 {R"({"code":null})", "invalid type: null, expected a string"},
                 {R"({"target_price":"12"})", R"(invalid type: string "12", expected f64)"},
                 {R"({"lead_days":30.0})", "invalid type: floating point `30.0`, expected i64"},
                 {R"(["C","N",1,2,3,"s",7])", "invalid length 7, expected fewer elements in array"},
             });
  // The unknown "Code" does not stop the read, and the negative lead time is taken without a range
  // check.
  EXPECT_EQ(
      lab::deserialize_style_view(json::parse_strict(R"({"Code":"C","lead_days":-5})")).lead_days,
      -5);
  // The chart's id is skipped and a null version counts as not given, so nothing is left to tell
  // this view from an empty one. With two fields, three nulls are one too many.
  auto chart = lab::deserialize_chart_view(json::parse_strict(R"({"id":3,"version":null})"));
  EXPECT_EQ(chart, lab::ChartView{});
  expect_decode_messages(
      [](const Json& v) { lab::deserialize_chart_view(v); },
      {{R"([null,null,null])", "invalid length 3, expected fewer elements in array"}});
}

TEST(SnapshotViews, ManualQuoteInput) {
  auto read = [](const Json& v) { lab::deserialize_manual_quote_input(v); };
  // Unlike the view records, this input has an object form only: an array is refused outright,
  // whatever its length. Present fields are still held to their types, so an amount written as a
  // string or with a fraction is turned away.
  expect_decode_messages(
      read,
      {
          {"{}", "(read)"},
          {R"({"actor_id":3,"currency":"BDT","moq":100})", "(read)"},
          {R"({"unit_cost_minor":"1250"})", R"(invalid type: string "1250", expected i64)"},
          {R"({"unit_cost_minor":12.5})", "invalid type: floating point `12.5`, expected i64"},
          {R"({"valid_until":7})", "invalid type: integer `7`, expected a string"},
          {R"({"lead_days":9223372036854775808})",
           "invalid value: integer `9223372036854775808`, expected i64"},
          {"[1,2,3,4,5]", "invalid type: sequence, expected struct ManualQuoteInput"},
      });
  auto quote = lab::deserialize_manual_quote_input(json::parse_strict(
      R"({"unit_cost_minor":125000,"lead_days":30,"note":"Sample in 3 weeks"})"));
  EXPECT_EQ(quote.unit_cost_minor, 125000);
  EXPECT_EQ(quote.lead_days, 30);
  EXPECT_EQ(quote.note, "Sample in 3 weeks");
  // Fields the text leaves out stay empty and are not set to zero, so a missing cost can be told
  // from a cost of 0.
  EXPECT_FALSE(quote.total_cost_minor);
  EXPECT_FALSE(quote.valid_until);
  // For this input an explicit null means the same as a missing key.
  auto nulls =
      lab::deserialize_manual_quote_input(json::parse_strict(R"({"lead_days":null,"note":null})"));
  EXPECT_FALSE(nulls.lead_days);
  EXPECT_FALSE(nulls.note);
}

// Arrays nested `depth` deep, built in code (the strict reader would refuse the text).
Json nested_arrays(int depth) {
  // The innermost empty array is already one level, so the loop adds depth - 1 more; a depth of 3
  // gives [[[]]].
  Json value = Json::array();
  for (int level = 1; level < depth; ++level) {
    Json outer = Json::array();
    // Moving hands the inner value over without copying. A copy at each level would make the work
    // grow with the square of the depth, which matters at 100000 levels.
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST(SnapshotViews, NestingIsBounded) {
  // A plain value has depth 0 and an empty array depth 1. The limit itself is still allowed; only
  // one level more counts as deeper.
  EXPECT_FALSE(lab::nests_deeper_than(Json(5), 0));
  EXPECT_TRUE(lab::nests_deeper_than(Json::array(), 0));
  EXPECT_FALSE(lab::nests_deeper_than(nested_arrays(json::kMaxDepth), json::kMaxDepth));
  EXPECT_TRUE(lab::nests_deeper_than(nested_arrays(json::kMaxDepth + 1), json::kMaxDepth));
  // A wide document is as deep as its deepest path.
  Json wide = json::parse_strict(R"({"a":[1,2,{"b":[]}],"c":{},"d":[[[]]]})");
  // The deepest paths here are both four levels: the root, the array a, the object in it and its
  // empty b, and likewise the root with the three arrays of d. So a limit of 4 holds and 3 does
  // not.
  EXPECT_FALSE(lab::nests_deeper_than(wide, 4));
  EXPECT_TRUE(lab::nests_deeper_than(wide, 3));

  auto snapshot_view = [](const Json& v) { lab::deserialize_snapshot_view(v); };
  // A snapshot text at the strict reader's limit reads, even where the depth
  // sits in a member the view skips.
  std::string at_limit = R"({"legacy_pack":)" + std::string(json::kMaxDepth - 1, '[') +
                         std::string(json::kMaxDepth - 1, ']') + "}";
  // The root object is one level and the arrays inside it are kMaxDepth - 1, which together come
  // to exactly the limit.
  EXPECT_EQ(decode_message(snapshot_view, json::parse_strict(at_limit)), "(read)");

  // A value built in code may nest far deeper; it is refused, not walked.
  for (int depth : {json::kMaxDepth + 1, 100000}) {
    // The message names a map because the root itself is refused, before its members are looked
    // at. A key that the view would skip therefore does not hide the depth below it.
    Json skipped = Json::object();
    skipped["legacy_pack"] = nested_arrays(depth);
    EXPECT_EQ(decode_message(snapshot_view, skipped),
              "invalid value: map, expected a value nested at most 128 levels deep")
        << depth;

    // Here the bound is counted from the ratio, not from the root, and the message names a
    // sequence. In a full snapshot the root object and the details object already take two levels,
    // so 128 - 2 = 126 remain for the ratio.
    Json details = Json::object();
    details["production_ratio"] = nested_arrays(depth);
    EXPECT_EQ(decode_message([](const Json& v) { lab::deserialize_details_view(v); }, details),
              "invalid value: sequence, expected a value nested at most 126 levels deep")
        << depth;

    // No depth check is needed to stop this one. The nested array is taken as a pom in array form,
    // its first element should be the string code, and the array found there ends the read after
    // one step.
    Json list = Json::array();
    list.push_back(nested_arrays(depth));
    EXPECT_EQ(decode_message([](const Json& v) { lab::deserialize_pom_view_list(v); }, list),
              "invalid type: sequence, expected a string")
        << depth;
  }
}

}  // namespace
}  // namespace loomaris
