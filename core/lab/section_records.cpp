#include "lab/section_records.hpp"

#include "lab/json_depth.hpp"

namespace loomaris::lab {

using json::custom;
using json::defaulted;
using json::optional_field;
using json::Presence;
using json::required;

namespace {

// A record that is read only in the object form.
template <typename R>
R read_object_only(const json::RecordDescriptor<R>& d, const Json& value) {
  if (!value.is_object()) json::fail_invalid_type(value, d.type_name);
  return d.read_members(value.items());
}

// The production ratio: null is none; any other value is kept whole.
optional<Json> read_production_ratio(const Json& value) {
  if (value.is_null()) return std::nullopt;
  return read_free_value(value);
}

}  // namespace

std::string default_bom_approval_status() {
  return "pending";
}

const json::RecordDescriptor<ColourwayInput>& ColourwayInput::descriptor() {
  using R = ColourwayInput;
  static const json::RecordDescriptor<R> d{
      "struct ColourwayInput",
      json::UnknownMembers::Refuse,
      {
          required("name", &R::name),
          optional_field("standard_system", &R::standard_system),
          optional_field("standard_code", &R::standard_code),
          optional_field("hex", &R::hex),
          optional_field("swatch_asset_id", &R::swatch_asset_id),
          optional_field("swatch_ref", &R::swatch_ref),
          defaulted("lab_dip_a_status", &R::lab_dip_a_status, "not_submitted"),
          defaulted("lab_dip_b_status", &R::lab_dip_b_status, "not_submitted"),
          defaulted("lab_dip_c_status", &R::lab_dip_c_status, "not_submitted"),
          optional_field("lab_dip_note", &R::lab_dip_note),
          defaulted("is_primary", &R::is_primary, false),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
          optional_field("shade_tolerance", &R::shade_tolerance),
      }};
  return d;
}

const json::RecordDescriptor<PomInput>& PomInput::descriptor() {
  using R = PomInput;
  static const json::RecordDescriptor<R> d{
      "struct PomInput",
      json::UnknownMembers::Refuse,
      {
          required("code", &R::code),
          required("name", &R::name),
          defaulted("method", &R::method, ""),
          defaulted("unit", &R::unit, "in"),
          defaulted("base_size", &R::base_size, ""),
          optional_field("tolerance_value", &R::tolerance_value),
          optional_field("tolerance_unit", &R::tolerance_unit),
          optional_field("grade_value", &R::grade_value),
          optional_field("grade_rule", &R::grade_rule),
          defaulted("graded", &R::graded, true),
          optional_field("measurement_condition", &R::measurement_condition),
          optional_field("diagram_view", &R::diagram_view),
          optional_field("diagram_x", &R::diagram_x),
          optional_field("diagram_y", &R::diagram_y),
          optional_field("diagram_x2", &R::diagram_x2),
          optional_field("diagram_y2", &R::diagram_y2),
          optional_field("diagram_label_side", &R::diagram_label_side),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
          defaulted("half_measure", &R::half_measure, false),
          optional_field("pom_kind", &R::pom_kind),
          custom("values", &R::values, Presence::Defaulted, deserialize_pom_values),
      }};
  return d;
}

const json::RecordDescriptor<BomLineInput>& BomLineInput::descriptor() {
  using R = BomLineInput;
  static const json::RecordDescriptor<R> d{
      "struct BomLineInput",
      json::UnknownMembers::Refuse,
      {
          required("line_code", &R::line_code),
          required("group_name", &R::group_name),
          required("component", &R::component),
          defaulted("specification", &R::detail, ""),
          optional_field("composition", &R::composition),
          optional_field("gsm", &R::gsm),
          optional_field("colour", &R::colour),
          optional_field("colourway_id", &R::colourway_id),
          optional_field("supplier_name", &R::supplier_name),
          optional_field("vendor_id", &R::vendor_id),
          defaulted("placement", &R::placement, ""),
          optional_field("consumption_per_pc", &R::consumption_per_pc),
          defaulted("unit", &R::unit, ""),
          defaulted("wastage_pct", &R::wastage_pct, 0.0),
          optional_field("unit_cost_minor", &R::unit_cost_minor),
          optional_field("currency", &R::currency),
          optional_field("swatch_ref", &R::swatch_ref),
          defaulted("approval_status", &R::approval_status, default_bom_approval_status()),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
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

const json::RecordDescriptor<ConstructionOpInput>& ConstructionOpInput::descriptor() {
  using R = ConstructionOpInput;
  static const json::RecordDescriptor<R> d{
      "struct ConstructionOpInput",
      json::UnknownMembers::Refuse,
      {
          required("op_no", &R::op_no),
          required("operation", &R::operation),
          optional_field("stitch_type", &R::stitch_type),
          optional_field("spi", &R::spi),
          optional_field("seam_allowance_value", &R::seam_allowance_value),
          optional_field("seam_allowance_unit", &R::seam_allowance_unit),
          optional_field("thread_bom_line_id", &R::thread_bom_line_id),
          optional_field("machine", &R::machine),
          optional_field("specification", &R::detail),
          defaulted("critical", &R::critical, false),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
          optional_field("iso_stitch_class", &R::iso_stitch_class),
          optional_field("spi_tolerance", &R::spi_tolerance),
          optional_field("finished_dimension", &R::finished_dimension),
      }};
  return d;
}

const json::RecordDescriptor<CalloutInput>& CalloutInput::descriptor() {
  using R = CalloutInput;
  static const json::RecordDescriptor<R> d{
      "struct CalloutInput",
      json::UnknownMembers::Refuse,
      {
          required("callout_code", &R::callout_code),
          optional_field("asset_id", &R::asset_id),
          required("view", &R::view),
          required("feature", &R::feature),
          optional_field("construction_op_id", &R::construction_op_id),
          optional_field("x", &R::x),
          optional_field("y", &R::y),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
          defaulted("bom_line_ids", &R::bom_line_ids, std::vector<int64_t>{}),
          optional_field("note", &R::note),
      }};
  return d;
}

const json::RecordDescriptor<ArtworkInput>& ArtworkInput::descriptor() {
  using R = ArtworkInput;
  static const json::RecordDescriptor<R> d{
      "struct ArtworkInput",
      json::UnknownMembers::Refuse,
      {
          required("technique", &R::technique),
          optional_field("motif_name", &R::motif_name),
          optional_field("motif_asset_id", &R::motif_asset_id),
          optional_field("width_value", &R::width_value),
          optional_field("height_value", &R::height_value),
          optional_field("size_unit", &R::size_unit),
          optional_field("placement_text", &R::placement_text),
          optional_field("anchor_landmark", &R::anchor_landmark),
          optional_field("distance_from_landmark", &R::distance_from_landmark),
          optional_field("placement_tolerance", &R::placement_tolerance),
          optional_field("size_tolerance_pct", &R::size_tolerance_pct),
          defaulted("same_all_sizes", &R::same_all_sizes, true),
          optional_field("durability", &R::durability),
          optional_field("stitch_count_est", &R::stitch_count_est),
          optional_field("backing", &R::backing),
          optional_field("colour_count", &R::colour_count),
          optional_field("colour_refs", &R::colour_refs),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
      }};
  return d;
}

const json::RecordDescriptor<DetailsInput>& DetailsInput::descriptor() {
  using R = DetailsInput;
  static const json::RecordDescriptor<R> d{
      "struct DetailsInput",
      json::UnknownMembers::Refuse,
      {
          optional_field("design_intent", &R::design_intent),
          optional_field("fit_intent", &R::fit_intent),
          optional_field("key_features", &R::key_features),
          optional_field("care_library_id", &R::care_library_id),
          optional_field("care_text_en", &R::care_text_en),
          optional_field("care_text_bn", &R::care_text_bn),
          optional_field("care_symbols", &R::care_symbols),
          optional_field("shrinkage_max_pct", &R::shrinkage_max_pct),
          optional_field("measurements_basis", &R::measurements_basis),
          optional_field("fold_method", &R::fold_method),
          optional_field("folded_dimensions", &R::folded_dimensions),
          optional_field("polybag_spec", &R::polybag_spec),
          optional_field("hangtag_position", &R::hangtag_position),
          optional_field("pcs_per_carton", &R::pcs_per_carton),
          optional_field("carton_spec", &R::carton_spec),
          optional_field("net_weight_value", &R::net_weight_value),
          optional_field("gross_weight_value", &R::gross_weight_value),
          optional_field("weight_unit", &R::weight_unit),
          custom("production_ratio", &R::production_ratio, Presence::Optional,
                 read_production_ratio),
          optional_field("aql_level", &R::aql_level),
          optional_field("aql_critical", &R::aql_critical),
          optional_field("aql_major", &R::aql_major),
          optional_field("aql_minor", &R::aql_minor),
          optional_field("measurement_audit_min_pcs", &R::measurement_audit_min_pcs),
          optional_field("compliance_mode", &R::compliance_mode),
          optional_field("deviation_rule", &R::deviation_rule),
          optional_field("artwork_none_confirmed", &R::artwork_none_confirmed),
          optional_field("season_label", &R::season_label),
          optional_field("department", &R::department),
          optional_field("origin_country", &R::origin_country),
          optional_field("fibre_content", &R::fibre_content),
          optional_field("main_label_spec", &R::main_label_spec),
          optional_field("care_label_spec", &R::care_label_spec),
          optional_field("hangtag_spec", &R::hangtag_spec),
          optional_field("carton_marks", &R::carton_marks),
          optional_field("barcode_spec", &R::barcode_spec),
          optional_field("sampling_standard", &R::sampling_standard),
          optional_field("inspection_level", &R::inspection_level),
          optional_field("sampling_type", &R::sampling_type),
          optional_field("notes_to_factory", &R::notes_to_factory),
      }};
  return d;
}

const json::RecordDescriptor<QcCheckpointInput>& QcCheckpointInput::descriptor() {
  using R = QcCheckpointInput;
  static const json::RecordDescriptor<R> d{"struct QcCheckpointInput",
                                           json::UnknownMembers::Refuse,
                                           {
                                               required("stage", &R::stage),
                                               required("checkpoint", &R::checkpoint),
                                               defaulted("critical", &R::critical, false),
                                               defaulted("sort_order", &R::sort_order, int64_t{0}),
                                           }};
  return d;
}

const json::RecordDescriptor<LabTestInput>& LabTestInput::descriptor() {
  using R = LabTestInput;
  static const json::RecordDescriptor<R> d{
      "struct LabTestInput",
      json::UnknownMembers::Refuse,
      {
          required("test_name", &R::test_name),
          optional_field("method_standard", &R::method_standard),
          required("requirement", &R::requirement),
          optional_field("applies_to", &R::applies_to),
          defaulted("sort_order", &R::sort_order, int64_t{0}),
          defaulted("result_status", &R::result_status, "not_tested"),
          optional_field("result_value", &R::result_value),
      }};
  return d;
}

const json::RecordDescriptor<QcSectionInput>& QcSectionInput::descriptor() {
  using R = QcSectionInput;
  static const json::RecordDescriptor<R> d{
      "struct QcSectionInput",
      json::UnknownMembers::Refuse,
      {
          defaulted("checkpoints", &R::checkpoints, std::vector<QcCheckpointInput>{}),
          defaulted("lab_tests", &R::lab_tests, std::vector<LabTestInput>{}),
      }};
  return d;
}

const json::RecordDescriptor<ScheduleMilestoneInput>& ScheduleMilestoneInput::descriptor() {
  using R = ScheduleMilestoneInput;
  static const json::RecordDescriptor<R> d{"struct ScheduleMilestoneInput",
                                           json::UnknownMembers::Refuse,
                                           {
                                               required("milestone", &R::milestone),
                                               optional_field("planned_date", &R::planned_date),
                                               optional_field("actual_date", &R::actual_date),
                                               defaulted("status", &R::status, "planned"),
                                               optional_field("note", &R::note),
                                               defaulted("sort_order", &R::sort_order, int64_t{0}),
                                               optional_field("deliverables", &R::deliverables),
                                               optional_field("owner", &R::owner),
                                           }};
  return d;
}

std::vector<ColourwayInput> deserialize_colourway_inputs(const Json& list) {
  return ColourwayInput::descriptor().read_list(list);
}

std::vector<PomInput> deserialize_pom_inputs(const Json& list) {
  return PomInput::descriptor().read_list(list);
}

std::vector<BomLineInput> deserialize_bom_line_inputs(const Json& list) {
  return BomLineInput::descriptor().read_list(list);
}

std::vector<ConstructionOpInput> deserialize_construction_op_inputs(const Json& list) {
  return ConstructionOpInput::descriptor().read_list(list);
}

std::vector<CalloutInput> deserialize_callout_inputs(const Json& list) {
  return CalloutInput::descriptor().read_list(list);
}

std::vector<ArtworkInput> deserialize_artwork_inputs(const Json& list) {
  return ArtworkInput::descriptor().read_list(list);
}

std::vector<QcCheckpointInput> deserialize_qc_checkpoint_inputs(const Json& list) {
  return QcCheckpointInput::descriptor().read_list(list);
}

std::vector<LabTestInput> deserialize_lab_test_inputs(const Json& list) {
  return LabTestInput::descriptor().read_list(list);
}

std::vector<ScheduleMilestoneInput> deserialize_schedule_milestone_inputs(const Json& list) {
  return ScheduleMilestoneInput::descriptor().read_list(list);
}

BomLineInput deserialize_bom_line_input(const Json& value) {
  return BomLineInput::descriptor().read(value);
}

DetailsInput deserialize_details_input(const Json& object) {
  return read_object_only(DetailsInput::descriptor(), object);
}

QcSectionInput deserialize_qc_section_input(const Json& object) {
  return read_object_only(QcSectionInput::descriptor(), object);
}

}  // namespace loomaris::lab
