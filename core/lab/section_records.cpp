#include "lab/section_records.hpp"

#include "lab/json_depth.hpp"
#include "lab/section_tables.hpp"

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
  return std::string(kDefaultBomApprovalStatus);
}

const json::RecordDescriptor<ColourwayInput>& ColourwayInput::descriptor() {
  return db::decoder<ColourwayTable>();
}

const json::RecordDescriptor<PomInput>& PomInput::descriptor() {
  return db::decoder<PomTable>();
}

const json::RecordDescriptor<BomLineInput>& BomLineInput::descriptor() {
  return db::decoder<BomLineTable>();
}

const json::RecordDescriptor<ConstructionOpInput>& ConstructionOpInput::descriptor() {
  return db::decoder<ConstructionOpTable>();
}

const json::RecordDescriptor<CalloutInput>& CalloutInput::descriptor() {
  return db::decoder<CalloutTable>();
}

const json::RecordDescriptor<ArtworkInput>& ArtworkInput::descriptor() {
  return db::decoder<ArtworkTable>();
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
  return db::decoder<QcCheckpointTable>();
}

const json::RecordDescriptor<LabTestInput>& LabTestInput::descriptor() {
  return db::decoder<LabTestTable>();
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
  return db::decoder<ScheduleMilestoneTable>();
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
