// The records that carry the sections of a technical pack as a section save
// sends them (and as the starter content builds them for the same writers).
// Each list record is described once in lab/section_tables.hpp (its decoder,
// stored columns and row JSON); the order of that table's fields is the element
// order of its array form.
// Member names that are no field names are refused. The records carry no row
// id: a save replaces the whole section and the rows get new ids.
//
// The readers check JSON kinds and presence only; every rule of content
// (blank texts, closed value lists, references to other rows) is the writer's.
// Every reader throws json::DecodeError with the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_decoder.hpp"
#include "lab/size_value_maps.hpp"

namespace loomaris::lab {

using std::optional;
using std::string;

struct ColourwayInput {
  string name;
  optional<string> standard_system;
  optional<string> standard_code;
  optional<string> hex;
  optional<int64_t> swatch_asset_id;
  optional<string> swatch_ref;
  string lab_dip_a_status;
  string lab_dip_b_status;
  string lab_dip_c_status;
  optional<string> lab_dip_note;
  bool is_primary = false;
  int64_t sort_order = 0;
  optional<string> shade_tolerance;

  static const json::RecordDescriptor<ColourwayInput>& descriptor();
};

// What a point of measure's input and its stored row (Pom) share.
struct PomFields {
  string code;
  string name;
  string method;
  string unit;
  string base_size;
  optional<double> tolerance_value;
  optional<string> tolerance_unit;
  optional<double> grade_value;
  optional<string> grade_rule;
  bool graded = true;
  optional<string> measurement_condition;
  optional<string> diagram_view;
  optional<double> diagram_x;
  optional<double> diagram_y;
  optional<double> diagram_x2;
  optional<double> diagram_y2;
  optional<string> diagram_label_side;
  int64_t sort_order = 0;
  bool half_measure = false;
  optional<string> pom_kind;
};

struct PomInput : PomFields {
  PomValueInputs values;

  static const json::RecordDescriptor<PomInput>& descriptor();
};

struct BomLineInput {
  string line_code;
  string group_name;
  string component;
  // The material detail ("60s combed, 2/60"), stored and sent
  // under the trade word for it.
  string detail;
  optional<string> composition;
  optional<double> gsm;
  optional<string> colour;
  optional<int64_t> colourway_id;
  optional<string> supplier_name;
  optional<int64_t> vendor_id;
  string placement;
  optional<double> consumption_per_pc;
  string unit;
  double wastage_pct = 0;
  optional<int64_t> unit_cost_minor;
  optional<string> currency;
  optional<string> swatch_ref;
  string approval_status;
  int64_t sort_order = 0;
  optional<string> colour_mode;
  optional<string> fabric_construction;
  optional<string> finish;
  optional<double> gsm_tolerance;
  optional<double> shrinkage_limit_pct;
  optional<string> supplier_ref;
  optional<string> dimension_spec;

  static const json::RecordDescriptor<BomLineInput>& descriptor();
};

struct ConstructionOpInput {
  int64_t op_no = 0;
  string operation;
  optional<string> stitch_type;
  optional<double> spi;
  optional<double> seam_allowance_value;
  optional<string> seam_allowance_unit;
  optional<int64_t> thread_bom_line_id;
  optional<string> machine;
  // The stitching detail ("SNLS, 12 SPI"), stored and sent
  // under the trade word for it.
  optional<string> detail;
  bool critical = false;
  int64_t sort_order = 0;
  optional<string> iso_stitch_class;
  optional<double> spi_tolerance;
  optional<string> finished_dimension;

  static const json::RecordDescriptor<ConstructionOpInput>& descriptor();
};

struct CalloutInput {
  string callout_code;
  optional<int64_t> asset_id;
  string view;
  string feature;
  optional<int64_t> construction_op_id;
  optional<double> x;
  optional<double> y;
  int64_t sort_order = 0;
  // The linked BOM lines (a stored row's in ascending id).
  std::vector<int64_t> bom_line_ids;
  optional<string> note;

  static const json::RecordDescriptor<CalloutInput>& descriptor();
};

struct ArtworkInput {
  string technique;
  optional<string> motif_name;
  optional<int64_t> motif_asset_id;
  optional<double> width_value;
  optional<double> height_value;
  optional<string> size_unit;
  optional<string> placement_text;
  optional<string> anchor_landmark;
  optional<double> distance_from_landmark;
  optional<double> placement_tolerance;
  optional<double> size_tolerance_pct;
  bool same_all_sizes = true;
  optional<string> durability;
  optional<int64_t> stitch_count_est;
  optional<string> backing;
  optional<int64_t> colour_count;
  optional<string> colour_refs;
  int64_t sort_order = 0;  // accepted, never stored

  static const json::RecordDescriptor<ArtworkInput>& descriptor();
};

// The pack details: one record per version, every field optional (null and
// absence both give none). The writer stores none as NULL, except the two lists
// ("[]"), the production ratio ("{}") and artwork_none_confirmed (0).
struct DetailsInput {
  optional<string> design_intent;
  optional<string> fit_intent;
  optional<std::vector<string>> key_features;
  optional<string> care_library_id;
  optional<string> care_text_en;
  optional<string> care_text_bn;
  optional<std::vector<string>> care_symbols;
  optional<double> shrinkage_max_pct;
  optional<string> measurements_basis;
  optional<string> fold_method;
  optional<string> folded_dimensions;
  optional<string> polybag_spec;
  optional<string> hangtag_position;
  optional<int64_t> pcs_per_carton;
  optional<string> carton_spec;
  optional<double> net_weight_value;
  optional<double> gross_weight_value;
  optional<string> weight_unit;
  // Any JSON value other than null, nested no deeper than a snapshot can hold it.
  optional<Json> production_ratio;
  optional<string> aql_level;
  optional<double> aql_critical;
  optional<double> aql_major;
  optional<double> aql_minor;
  optional<int64_t> measurement_audit_min_pcs;
  optional<string> compliance_mode;
  optional<string> deviation_rule;
  optional<bool> artwork_none_confirmed;
  optional<string> season_label;
  optional<string> department;
  optional<string> origin_country;
  optional<string> fibre_content;
  optional<string> main_label_spec;
  optional<string> care_label_spec;
  optional<string> hangtag_spec;
  optional<string> carton_marks;
  optional<string> barcode_spec;
  optional<string> sampling_standard;
  optional<string> inspection_level;
  optional<string> sampling_type;
  optional<string> notes_to_factory;

  static const json::RecordDescriptor<DetailsInput>& descriptor();
};

struct QcCheckpointInput {
  string stage;
  string checkpoint;
  bool critical = false;
  int64_t sort_order = 0;

  static const json::RecordDescriptor<QcCheckpointInput>& descriptor();
};

struct LabTestInput {
  string test_name;
  optional<string> method_standard;
  string requirement;
  optional<string> applies_to;
  int64_t sort_order = 0;
  string result_status;
  optional<string> result_value;

  static const json::RecordDescriptor<LabTestInput>& descriptor();
};

// The whole quality plan; a list whose member is absent is empty.
struct QcSectionInput {
  std::vector<QcCheckpointInput> checkpoints;
  std::vector<LabTestInput> lab_tests;

  static const json::RecordDescriptor<QcSectionInput>& descriptor();
};

struct ScheduleMilestoneInput {
  string milestone;
  optional<string> planned_date;
  optional<string> actual_date;
  string status;
  optional<string> note;
  int64_t sort_order = 0;
  optional<string> deliverables;
  optional<string> owner;

  static const json::RecordDescriptor<ScheduleMilestoneInput>& descriptor();
};

// The approval status of a BOM line that does not give one: "pending".
std::string default_bom_approval_status();

// The list readers, one per list section: the value must be an array ("invalid
// type: {}, expected a sequence" otherwise); each element is read in order, an
// object by name and an array by position, and the first failing element ends
// the read.
std::vector<ColourwayInput> deserialize_colourway_inputs(const Json& list);
std::vector<PomInput> deserialize_pom_inputs(const Json& list);
std::vector<BomLineInput> deserialize_bom_line_inputs(const Json& list);
std::vector<ConstructionOpInput> deserialize_construction_op_inputs(const Json& list);
std::vector<CalloutInput> deserialize_callout_inputs(const Json& list);
std::vector<ArtworkInput> deserialize_artwork_inputs(const Json& list);
std::vector<QcCheckpointInput> deserialize_qc_checkpoint_inputs(const Json& list);
std::vector<LabTestInput> deserialize_lab_test_inputs(const Json& list);
std::vector<ScheduleMilestoneInput> deserialize_schedule_milestone_inputs(const Json& list);

// One BOM line: an object or an array; another value fails naming "struct BomLineInput".
BomLineInput deserialize_bom_line_input(const Json& value);

// The two whole-body sections, read from the body object once its `actor_id`
// member is removed; the caller has seen that the body is an object. There is
// no array form.
DetailsInput deserialize_details_input(const Json& object);
// The production ratio of the details: null is none; any other value is kept
// whole, nested no deeper than a snapshot can hold it.
optional<Json> deserialize_production_ratio(const Json& value);
QcSectionInput deserialize_qc_section_input(const Json& object);

}  // namespace loomaris::lab
