/*
 * Turns the JSON of a section save into typed input records. Each list record takes its descriptor
 * from its table in lab/section_tables.hpp, and the list readers run that descriptor over an
 * array. The quality plan has a descriptor built here, because it joins two lists kept in
 * different tables. Details and quality plan go through a check that admits objects only. Failures
 * leave as exceptions, so no half-read record reaches the caller.
 */
#include "lab/section_records.hpp"

#include "lab/json_depth.hpp"
#include "lab/section_tables.hpp"

namespace loomaris::lab {

using json::defaulted;

namespace {

// A record that is read only in the object form.
template <typename R>
R read_object_only(const json::RecordDescriptor<R>& d, const Json& value) {
  // Checked before the members are walked, so an array, a text or null fails under the record's
  // own type name instead of being read by position.
  if (!value.is_object()) json::fail_invalid_type(value, d.type_name);
  return d.read_members(value.items());
}

}  // namespace

optional<Json> deserialize_production_ratio(const Json& value) {
  // Null is settled first and gives none; any other value, even an empty object or false, counts
  // as given.
  if (value.is_null()) return std::nullopt;
  return read_free_value(value);
}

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
  return db::decoder<DetailsTable>();
}

const json::RecordDescriptor<QcCheckpointInput>& QcCheckpointInput::descriptor() {
  return db::decoder<QcCheckpointTable>();
}

const json::RecordDescriptor<LabTestInput>& LabTestInput::descriptor() {
  return db::decoder<LabTestTable>();
}

const json::RecordDescriptor<QcSectionInput>& QcSectionInput::descriptor() {
  using R = QcSectionInput;
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  // Unknown members are refused, which is why actor_id must be gone from the body before this
  // reads it. A body of {} gives two empty lists.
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
  // Every member is optional, so {} is a valid body and gives a record of nones.
  return read_object_only(DetailsInput::descriptor(), object);
}

QcSectionInput deserialize_qc_section_input(const Json& object) {
  return read_object_only(QcSectionInput::descriptor(), object);
}

}  // namespace loomaris::lab
