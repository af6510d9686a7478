#include "lab/section_records.hpp"

namespace loomaris::lab {

using json::defaulted;
using json::optional_field;
using json::required;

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

std::vector<ColourwayInput> deserialize_colourway_inputs(const Json& array) {
  return ColourwayInput::descriptor().read_list(array);
}

std::vector<ArtworkInput> deserialize_artwork_inputs(const Json& array) {
  return ArtworkInput::descriptor().read_list(array);
}

}  // namespace loomaris::lab
