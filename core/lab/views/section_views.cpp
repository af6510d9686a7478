/*
 * Reads the section lists of a frozen version's document into plain structs. For each row type a
 * descriptor() holds a static table of key, member and fallback, built on first use and shared
 * afterwards; the functions at the end pass JSON to that table, read() for one row and read_list()
 * for a whole section. The fallback decides what a caller can still see: defaulted fields hide a
 * missing key behind an ordinary value, optional ones show it as none. Rows are read on their own,
 * so links between sections, such as a callout's BOM lines, are not checked here.
 */
#include "lab/views/section_views.hpp"

#include "lab/size_value_maps.hpp"

namespace loomaris::lab {

using json::custom;
using json::defaulted;
using json::optional_field;
using json::Presence;

// The three lab dip statuses fall back to the empty text, so a caller must be ready for a status
// that is no known word. is_primary is read row by row: a list with no primary colourway, or with
// two, passes unchanged.
const json::RecordDescriptor<ColourwayView>& ColourwayView::descriptor() {
  using R = ColourwayView;
  static const json::RecordDescriptor<R> d{
      "struct ColourwayView",
      json::UnknownMembers::Ignore,
      {
          defaulted("name", &R::name, ""),
          optional_field("standard_system", &R::standard_system),
          optional_field("standard_code", &R::standard_code),
          optional_field("hex", &R::hex),
          optional_field("swatch_ref", &R::swatch_ref),
          defaulted("lab_dip_a_status", &R::lab_dip_a_status, ""),
          defaulted("lab_dip_b_status", &R::lab_dip_b_status, ""),
          defaulted("lab_dip_c_status", &R::lab_dip_c_status, ""),
          optional_field("lab_dip_note", &R::lab_dip_note),
          defaulted("is_primary", &R::is_primary, false),
          optional_field("shade_tolerance", &R::shade_tolerance),
      }};
  return d;
}

// The entries stand in the order of the struct's members, and the array form depends on it: values
// is the nineteenth element and display_values the twentieth. Those two go through custom because
// they are maps keyed by size label, for which the plain field helpers are not used; each has its
// own reader, one for numbers and one for texts. No fallback is passed for them, and a missing key
// leaves the map empty. Nothing here checks that both maps hold the same sizes.
const json::RecordDescriptor<PomView>& PomView::descriptor() {
  using R = PomView;
  static const json::RecordDescriptor<R> d{
      "struct PomView",
      json::UnknownMembers::Ignore,
      {
          defaulted("code", &R::code, ""),
          defaulted("name", &R::name, ""),
          defaulted("method", &R::method, ""),
          defaulted("unit", &R::unit, ""),
          defaulted("base_size", &R::base_size, ""),
          optional_field("tolerance_value", &R::tolerance_value),
          optional_field("tolerance_unit", &R::tolerance_unit),
          optional_field("grade_value", &R::grade_value),
          defaulted("graded", &R::graded, false),
          optional_field("measurement_condition", &R::measurement_condition),
          defaulted("half_measure", &R::half_measure, false),
          optional_field("pom_kind", &R::pom_kind),
          optional_field("diagram_view", &R::diagram_view),
          optional_field("diagram_x", &R::diagram_x),
          optional_field("diagram_y", &R::diagram_y),
          optional_field("diagram_x2", &R::diagram_x2),
          optional_field("diagram_y2", &R::diagram_y2),
          optional_field("diagram_label_side", &R::diagram_label_side),
          custom("values", &R::values, Presence::Defaulted, deserialize_number_map),
          custom("display_values", &R::display_values, Presence::Defaulted, deserialize_text_map),
      }};
  return d;
}

// The key and the member differ in one entry: "specification" fills detail, so renaming the key to
// match the member would silently lose the text, as unknown keys are skipped and the missing one
// falls back to empty. line_total_minor is taken as stored and not worked out again from cost,
// consumption and wastage, so a frozen document keeps the total it was saved with.
const json::RecordDescriptor<BomView>& BomView::descriptor() {
  using R = BomView;
  // int64_t{0} and 0.0 spell the fallbacks in the types of their members. A row without an id
  // reads as id 0, so several such rows would share that id and a callout could not tell them
  // apart.
  static const json::RecordDescriptor<R> d{
      "struct BomView",
      json::UnknownMembers::Ignore,
      {
          defaulted("id", &R::id, int64_t{0}),
          defaulted("line_code", &R::line_code, ""),
          defaulted("group_name", &R::group_name, ""),
          defaulted("component", &R::component, ""),
          defaulted("specification", &R::detail, ""),
          optional_field("composition", &R::composition),
          optional_field("gsm", &R::gsm),
          optional_field("colour", &R::colour),
          optional_field("supplier_name", &R::supplier_name),
          defaulted("placement", &R::placement, ""),
          optional_field("consumption_per_pc", &R::consumption_per_pc),
          defaulted("unit", &R::unit, ""),
          defaulted("wastage_pct", &R::wastage_pct, 0.0),
          optional_field("unit_cost_minor", &R::unit_cost_minor),
          optional_field("currency", &R::currency),
          optional_field("line_total_minor", &R::line_total_minor),
          optional_field("colour_mode", &R::colour_mode),
          optional_field("fabric_construction", &R::fabric_construction),
          optional_field("finish", &R::finish),
          optional_field("gsm_tolerance", &R::gsm_tolerance),
          optional_field("shrinkage_limit_pct", &R::shrinkage_limit_pct),
          optional_field("supplier_ref", &R::supplier_ref),
          optional_field("dimension_spec", &R::dimension_spec),
      }};
  return d;
}

// As with BOM lines, the key "specification" fills detail, but here it is optional, so a missing
// one gives none and not the empty text. op_no and id are separate numbers: callouts refer to id,
// and a missing value of either reads as 0.
const json::RecordDescriptor<OpView>& OpView::descriptor() {
  using R = OpView;
  static const json::RecordDescriptor<R> d{
      "struct OpView",
      json::UnknownMembers::Ignore,
      {
          defaulted("id", &R::id, int64_t{0}),
          defaulted("op_no", &R::op_no, int64_t{0}),
          defaulted("operation", &R::operation, ""),
          optional_field("stitch_type", &R::stitch_type),
          optional_field("spi", &R::spi),
          optional_field("seam_allowance_value", &R::seam_allowance_value),
          optional_field("seam_allowance_unit", &R::seam_allowance_unit),
          optional_field("machine", &R::machine),
          optional_field("specification", &R::detail),
          defaulted("critical", &R::critical, false),
          optional_field("iso_stitch_class", &R::iso_stitch_class),
          optional_field("spi_tolerance", &R::spi_tolerance),
          optional_field("finished_dimension", &R::finished_dimension),
      }};
  return d;
}

// construction_op_id and bom_line_ids hold the ids of OpView and BomView rows, not positions in
// their lists. They are copied without a lookup, so an id may match no row and the caller has to
// cope with that. x and y are separate optionals: one can be present without the other.
const json::RecordDescriptor<CalloutView>& CalloutView::descriptor() {
  using R = CalloutView;
  static const json::RecordDescriptor<R> d{
      "struct CalloutView",
      json::UnknownMembers::Ignore,
      {
          defaulted("callout_code", &R::callout_code, ""),
          optional_field("asset_id", &R::asset_id),
          defaulted("view", &R::view, ""),
          defaulted("feature", &R::feature, ""),
          optional_field("construction_op_id", &R::construction_op_id),
          optional_field("x", &R::x),
          optional_field("y", &R::y),
          defaulted("bom_line_ids", &R::bom_line_ids, std::vector<int64_t>{}),
      }};
  return d;
}

// Only technique has a fallback text; the other fields are none when missing. size_unit is read
// apart from width_value and height_value, so a size can arrive without its unit.
const json::RecordDescriptor<ArtworkView>& ArtworkView::descriptor() {
  using R = ArtworkView;
  static const json::RecordDescriptor<R> d{
      "struct ArtworkView",
      json::UnknownMembers::Ignore,
      {
          defaulted("technique", &R::technique, ""),
          optional_field("motif_name", &R::motif_name),
          optional_field("width_value", &R::width_value),
          optional_field("height_value", &R::height_value),
          optional_field("size_unit", &R::size_unit),
          optional_field("placement_text", &R::placement_text),
          optional_field("anchor_landmark", &R::anchor_landmark),
          optional_field("distance_from_landmark", &R::distance_from_landmark),
          optional_field("placement_tolerance", &R::placement_tolerance),
          optional_field("size_tolerance_pct", &R::size_tolerance_pct),
          optional_field("durability", &R::durability),
          optional_field("stitch_count_est", &R::stitch_count_est),
          optional_field("backing", &R::backing),
          optional_field("colour_count", &R::colour_count),
          optional_field("colour_refs", &R::colour_refs),
      }};
  return d;
}

// For example, the object {"stage": "sewing"} gives an empty checkpoint and critical false, while
// the array ["sewing", "seams", true] fills the three fields in this order.
const json::RecordDescriptor<QcView>& QcView::descriptor() {
  using R = QcView;
  static const json::RecordDescriptor<R> d{"struct QcView",
                                           json::UnknownMembers::Ignore,
                                           {
                                               defaulted("stage", &R::stage, ""),
                                               defaulted("checkpoint", &R::checkpoint, ""),
                                               defaulted("critical", &R::critical, false),
                                           }};
  return d;
}

// A missing requirement becomes the empty text, but a missing result stays none, which keeps a
// test without a result distinct from one whose stored result is empty.
const json::RecordDescriptor<LabTestView>& LabTestView::descriptor() {
  using R = LabTestView;
  static const json::RecordDescriptor<R> d{
      "struct LabTestView",
      json::UnknownMembers::Ignore,
      {
          defaulted("test_name", &R::test_name, ""),
          optional_field("method_standard", &R::method_standard),
          defaulted("requirement", &R::requirement, ""),
          optional_field("applies_to", &R::applies_to),
          optional_field("result_status", &R::result_status),
          optional_field("result_value", &R::result_value),
      }};
  return d;
}

// created_at is kept as the text it was stored as; no date is parsed, so a malformed one does not
// fail the read. The same holds for decision, which is not compared with any list of known words.
const json::RecordDescriptor<ApprovalView>& ApprovalView::descriptor() {
  using R = ApprovalView;
  static const json::RecordDescriptor<R> d{
      "struct ApprovalView",
      json::UnknownMembers::Ignore,
      {
          defaulted("stage", &R::stage, ""),
          defaulted("decision", &R::decision, ""),
          defaulted("actor_role", &R::actor_role, ""),
          optional_field("actor_name_snapshot", &R::actor_name_snapshot),
          optional_field("created_at", &R::created_at),
      }};
  return d;
}

// Both dates are plain optional texts, neither parsed nor compared, so an actual date earlier than
// the planned one is accepted. A milestone without an actual date gives none.
const json::RecordDescriptor<ScheduleView>& ScheduleView::descriptor() {
  using R = ScheduleView;
  static const json::RecordDescriptor<R> d{"struct ScheduleView",
                                           json::UnknownMembers::Ignore,
                                           {
                                               defaulted("milestone", &R::milestone, ""),
                                               optional_field("planned_date", &R::planned_date),
                                               optional_field("actual_date", &R::actual_date),
                                               defaulted("status", &R::status, ""),
                                               optional_field("note", &R::note),
                                               optional_field("deliverables", &R::deliverables),
                                               optional_field("owner", &R::owner),
                                           }};
  return d;
}

// A missing asset_id reads as 0 and does not fail, so a caller that looks up the file must expect
// an id that names none.
const json::RecordDescriptor<AssetView>& AssetView::descriptor() {
  using R = AssetView;
  static const json::RecordDescriptor<R> d{"struct AssetView",
                                           json::UnknownMembers::Ignore,
                                           {
                                               defaulted("asset_id", &R::asset_id, int64_t{0}),
                                               defaulted("role", &R::role, ""),
                                               optional_field("caption", &R::caption),
                                               optional_field("original_name", &R::original_name),
                                           }};
  return d;
}

// Reads a single row with the same table as the list reader below, so a row gives the same record
// whether it is read alone or in its list.
PomView deserialize_pom_view(const Json& value) {
  return PomView::descriptor().read(value);
}

BomView deserialize_bom_view(const Json& value) {
  return BomView::descriptor().read(value);
}

ArtworkView deserialize_artwork_view(const Json& value) {
  return ArtworkView::descriptor().read(value);
}

// The table's read_list() applies the row rules to each element; an empty array gives an empty
// list. One bad row refuses the whole section, so callers never get the rows before it.
std::vector<ColourwayView> deserialize_colourway_views(const Json& list) {
  return ColourwayView::descriptor().read_list(list);
}

std::vector<PomView> deserialize_pom_view_list(const Json& list) {
  return PomView::descriptor().read_list(list);
}

std::vector<BomView> deserialize_bom_view_list(const Json& list) {
  return BomView::descriptor().read_list(list);
}

std::vector<OpView> deserialize_op_view_list(const Json& list) {
  return OpView::descriptor().read_list(list);
}

// Can be read before or after the BOM lines and operations it refers to, as ids are not resolved
// here.
std::vector<CalloutView> deserialize_callout_view_list(const Json& list) {
  return CalloutView::descriptor().read_list(list);
}

std::vector<ArtworkView> deserialize_artwork_view_list(const Json& list) {
  return ArtworkView::descriptor().read_list(list);
}

std::vector<QcView> deserialize_qc_view_list(const Json& list) {
  return QcView::descriptor().read_list(list);
}

std::vector<LabTestView> deserialize_lab_test_view_list(const Json& list) {
  return LabTestView::descriptor().read_list(list);
}

std::vector<ApprovalView> deserialize_approval_view_list(const Json& list) {
  return ApprovalView::descriptor().read_list(list);
}

std::vector<ScheduleView> deserialize_schedule_view_list(const Json& list) {
  return ScheduleView::descriptor().read_list(list);
}

std::vector<AssetView> deserialize_asset_view_list(const Json& list) {
  return AssetView::descriptor().read_list(list);
}

}  // namespace loomaris::lab
