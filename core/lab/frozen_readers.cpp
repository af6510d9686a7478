#include "lab/frozen_readers.hpp"

#include <string_view>

#include "lab/json_depth.hpp"
#include "lab/size_value_maps.hpp"

namespace loomaris::lab {

using json::custom;
using json::defaulted;
using json::optional_field;
using json::Presence;
using json::required;

namespace {

// An optional field of a frozen record: none when absent or null, but in the
// array form its position must be present.
constexpr bool kNoArrayDefault = false;

template <typename R>
std::vector<R> read_snapshot_list(const Json& snapshot, std::string_view member,
                                  const json::RecordDescriptor<R>& d) {
  if (!snapshot.is_object()) json::fail_invalid_type(snapshot, "a map");
  auto list = snapshot.find(member);
  if (list == snapshot.end()) json::fail_missing_field(member);
  require_nesting_within(*list, json::kMaxDepth);
  return d.read_list(*list);
}

}  // namespace

const json::RecordDescriptor<Pom>& pom_descriptor() {
  using R = Pom;
  static const json::RecordDescriptor<R> d{
      "struct Pom",
      json::UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("code", &R::code),
          required("name", &R::name),
          required("method", &R::method),
          required("unit", &R::unit),
          required("base_size", &R::base_size),
          optional_field("tolerance_value", &R::tolerance_value, kNoArrayDefault),
          optional_field("tolerance_unit", &R::tolerance_unit, kNoArrayDefault),
          optional_field("grade_value", &R::grade_value, kNoArrayDefault),
          optional_field("grade_rule", &R::grade_rule, kNoArrayDefault),
          required("graded", &R::graded),
          optional_field("measurement_condition", &R::measurement_condition, kNoArrayDefault),
          optional_field("diagram_view", &R::diagram_view, kNoArrayDefault),
          optional_field("diagram_x", &R::diagram_x, kNoArrayDefault),
          optional_field("diagram_y", &R::diagram_y, kNoArrayDefault),
          optional_field("diagram_x2", &R::diagram_x2, kNoArrayDefault),
          optional_field("diagram_y2", &R::diagram_y2, kNoArrayDefault),
          optional_field("diagram_label_side", &R::diagram_label_side, kNoArrayDefault),
          required("sort_order", &R::sort_order),
          defaulted("half_measure", &R::half_measure, false),
          optional_field("pom_kind", &R::pom_kind),
          custom("values", &R::values, Presence::Required, deserialize_number_map),
          custom("display_values", &R::display_values, Presence::Required, deserialize_text_map),
      }};
  return d;
}

const json::RecordDescriptor<BomLine>& bom_line_descriptor() {
  using R = BomLine;
  static const json::RecordDescriptor<R> d{
      "struct BomLine",
      json::UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("line_code", &R::line_code),
          required("group_name", &R::group_name),
          required("component", &R::component),
          required("specification", &R::detail),
          optional_field("composition", &R::composition, kNoArrayDefault),
          optional_field("gsm", &R::gsm, kNoArrayDefault),
          optional_field("colour", &R::colour, kNoArrayDefault),
          optional_field("colourway_id", &R::colourway_id, kNoArrayDefault),
          optional_field("supplier_name", &R::supplier_name, kNoArrayDefault),
          optional_field("vendor_id", &R::vendor_id, kNoArrayDefault),
          required("placement", &R::placement),
          optional_field("consumption_per_pc", &R::consumption_per_pc, kNoArrayDefault),
          required("unit", &R::unit),
          required("wastage_pct", &R::wastage_pct),
          optional_field("unit_cost_minor", &R::unit_cost_minor, kNoArrayDefault),
          optional_field("currency", &R::currency, kNoArrayDefault),
          optional_field("swatch_ref", &R::swatch_ref, kNoArrayDefault),
          required("approval_status", &R::approval_status),
          required("sort_order", &R::sort_order),
          optional_field("colour_mode", &R::colour_mode),
          optional_field("fabric_construction", &R::fabric_construction),
          optional_field("finish", &R::finish),
          optional_field("gsm_tolerance", &R::gsm_tolerance),
          optional_field("shrinkage_limit_pct", &R::shrinkage_limit_pct),
          optional_field("supplier_ref", &R::supplier_ref),
          optional_field("dimension_spec", &R::dimension_spec),
          optional_field("line_total_minor", &R::line_total_minor, kNoArrayDefault),
      }};
  return d;
}

const json::RecordDescriptor<Callout>& callout_descriptor() {
  using R = Callout;
  static const json::RecordDescriptor<R> d{
      "struct Callout",
      json::UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("callout_code", &R::callout_code),
          optional_field("asset_id", &R::asset_id, kNoArrayDefault),
          required("view", &R::view),
          required("feature", &R::feature),
          optional_field("construction_op_id", &R::construction_op_id, kNoArrayDefault),
          optional_field("x", &R::x, kNoArrayDefault),
          optional_field("y", &R::y, kNoArrayDefault),
          required("sort_order", &R::sort_order),
          defaulted("bom_line_ids", &R::bom_line_ids, std::vector<int64_t>{}),
          optional_field("note", &R::note, kNoArrayDefault),
      }};
  return d;
}

const json::RecordDescriptor<ArtworkPlacement>& artwork_placement_descriptor() {
  using R = ArtworkPlacement;
  static const json::RecordDescriptor<R> d{
      "struct ArtworkPlacement",
      json::UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("technique", &R::technique),
          optional_field("motif_name", &R::motif_name, kNoArrayDefault),
          optional_field("motif_asset_id", &R::motif_asset_id, kNoArrayDefault),
          optional_field("width_value", &R::width_value, kNoArrayDefault),
          optional_field("height_value", &R::height_value, kNoArrayDefault),
          optional_field("size_unit", &R::size_unit, kNoArrayDefault),
          optional_field("placement_text", &R::placement_text, kNoArrayDefault),
          optional_field("anchor_landmark", &R::anchor_landmark, kNoArrayDefault),
          optional_field("distance_from_landmark", &R::distance_from_landmark, kNoArrayDefault),
          optional_field("placement_tolerance", &R::placement_tolerance, kNoArrayDefault),
          optional_field("size_tolerance_pct", &R::size_tolerance_pct, kNoArrayDefault),
          required("same_all_sizes", &R::same_all_sizes),
          optional_field("durability", &R::durability, kNoArrayDefault),
          optional_field("stitch_count_est", &R::stitch_count_est, kNoArrayDefault),
          optional_field("backing", &R::backing, kNoArrayDefault),
          optional_field("colour_count", &R::colour_count, kNoArrayDefault),
          optional_field("colour_refs", &R::colour_refs, kNoArrayDefault),
      }};
  return d;
}

Pom deserialize_pom(const Json& value) {
  return pom_descriptor().read(value);
}

BomLine deserialize_bom_line(const Json& value) {
  return bom_line_descriptor().read(value);
}

std::vector<Pom> deserialize_poms(const Json& list) {
  return pom_descriptor().read_list(list);
}

std::vector<BomLine> deserialize_bom_lines(const Json& list) {
  return bom_line_descriptor().read_list(list);
}

std::vector<Pom> read_frozen_poms(const Json& snapshot) {
  return read_snapshot_list(snapshot, "poms", pom_descriptor());
}

std::vector<BomLine> read_frozen_bom(const Json& snapshot) {
  return read_snapshot_list(snapshot, "bom", bom_line_descriptor());
}

std::vector<Callout> read_frozen_callouts(const Json& snapshot) {
  return read_snapshot_list(snapshot, "callouts", callout_descriptor());
}

std::vector<ArtworkPlacement> read_frozen_artwork(const Json& snapshot) {
  return read_snapshot_list(snapshot, "artwork", artwork_placement_descriptor());
}

}  // namespace loomaris::lab
