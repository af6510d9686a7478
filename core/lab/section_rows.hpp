// The stored rows of one tech pack version as records: the details row and
// the lists of each section. Pom, BomLine, Callout and ArtworkPlacement are
// the section records shared with the section editor and with the readers of
// a frozen document; the others are the row id followed by the fields of the
// matching section input. Fields are in declaration order; a field that may
// be NULL in its column is optional.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::lab {

struct Colourway {
  int64_t id = 0;
  int64_t sort_order = 0;
  std::string name;
  std::optional<std::string> standard_system;
  std::optional<std::string> standard_code;
  std::optional<std::string> hex;
  std::optional<int64_t> swatch_asset_id;
  std::optional<std::string> swatch_ref;
  std::string lab_dip_a_status;
  std::string lab_dip_b_status;
  std::string lab_dip_c_status;
  std::optional<std::string> lab_dip_note;
  bool is_primary = false;
  std::optional<std::string> shade_tolerance;
};

// A point of measure. Both maps are keyed by size label in byte order, not in
// the pack's size order; display_values holds only the sizes that have one.
struct Pom {
  int64_t id = 0;
  std::string code;
  std::string name;
  std::string method;
  std::string unit;
  std::string base_size;
  std::optional<double> tolerance_value;
  std::optional<std::string> tolerance_unit;
  std::optional<double> grade_value;
  std::optional<std::string> grade_rule;
  bool graded = true;
  std::optional<std::string> measurement_condition;
  std::optional<std::string> diagram_view;
  std::optional<double> diagram_x;
  std::optional<double> diagram_y;
  std::optional<double> diagram_x2;
  std::optional<double> diagram_y2;
  std::optional<std::string> diagram_label_side;
  int64_t sort_order = 0;
  bool half_measure = false;
  std::optional<std::string> pom_kind;
  std::map<std::string, double> values;
  std::map<std::string, std::string> display_values;
};

struct BomLine {
  int64_t id = 0;
  std::string line_code;
  std::string group_name;
  std::string component;
  // The material detail ("60s combed, 2/60"), stored and sent
  // under the trade word for it.
  std::string detail;
  std::optional<std::string> composition;
  std::optional<double> gsm;
  std::optional<std::string> colour;
  std::optional<int64_t> colourway_id;
  std::optional<std::string> supplier_name;
  std::optional<int64_t> vendor_id;
  std::string placement;
  std::optional<double> consumption_per_pc;
  std::string unit;
  double wastage_pct = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> currency;
  std::optional<std::string> swatch_ref;
  std::string approval_status;
  int64_t sort_order = 0;
  std::optional<std::string> colour_mode;
  std::optional<std::string> fabric_construction;
  std::optional<std::string> finish;
  std::optional<double> gsm_tolerance;
  std::optional<double> shrinkage_limit_pct;
  std::optional<std::string> supplier_ref;
  std::optional<std::string> dimension_spec;
  // The line's cost per garment, wastage included, in the minor units of
  // unit_cost_minor; no column: worked out whenever the line is read
  // (bom_line_total_minor), none when the cost or the consumption is none.
  std::optional<int64_t> line_total_minor;
};

struct ConstructionOp {
  int64_t id = 0;
  int64_t op_no = 0;
  std::string operation;
  std::optional<std::string> stitch_type;
  std::optional<double> spi;
  std::optional<double> seam_allowance_value;
  std::optional<std::string> seam_allowance_unit;
  std::optional<int64_t> thread_bom_line_id;
  std::optional<std::string> machine;
  // The stitching detail ("SNLS, 12 SPI"), stored and sent
  // under the trade word for it.
  std::optional<std::string> detail;
  bool critical = false;
  int64_t sort_order = 0;
  std::optional<std::string> iso_stitch_class;
  std::optional<double> spi_tolerance;
  std::optional<std::string> finished_dimension;
};

struct Callout {
  int64_t id = 0;
  std::string callout_code;
  std::optional<int64_t> asset_id;
  std::string view;
  std::string feature;
  std::optional<int64_t> construction_op_id;
  std::optional<double> x;
  std::optional<double> y;
  int64_t sort_order = 0;
  // The linked BOM lines, ascending id.
  std::vector<int64_t> bom_line_ids;
  std::optional<std::string> note;
};

// Artwork rows keep their insertion (id) order: there is no sort order.
struct ArtworkPlacement {
  int64_t id = 0;
  std::string technique;
  std::optional<std::string> motif_name;
  std::optional<int64_t> motif_asset_id;
  std::optional<double> width_value;
  std::optional<double> height_value;
  std::optional<std::string> size_unit;
  std::optional<std::string> placement_text;
  std::optional<std::string> anchor_landmark;
  std::optional<double> distance_from_landmark;
  std::optional<double> placement_tolerance;
  std::optional<double> size_tolerance_pct;
  bool same_all_sizes = true;
  std::optional<std::string> durability;
  std::optional<int64_t> stitch_count_est;
  std::optional<std::string> backing;
  std::optional<int64_t> colour_count;
  std::optional<std::string> colour_refs;
};

struct QcCheckpoint {
  int64_t id = 0;
  std::string stage;
  std::string checkpoint;
  bool critical = false;
  int64_t sort_order = 0;
};

struct LabTest {
  int64_t id = 0;
  std::string test_name;
  std::optional<std::string> method_standard;
  std::string requirement;
  std::optional<std::string> applies_to;
  int64_t sort_order = 0;
  std::string result_status;
  std::optional<std::string> result_value;
};

struct TechPackApproval {
  int64_t id = 0;
  std::string stage;
  std::string decision;
  std::optional<int64_t> actor_user_id;
  std::string actor_role;
  std::optional<std::string> actor_name_snapshot;
  std::optional<std::string> note;
  std::string created_at;
};

struct ScheduleMilestone {
  int64_t id = 0;
  std::string milestone;
  std::optional<std::string> planned_date;
  std::optional<std::string> actual_date;
  std::string status;
  std::optional<std::string> note;
  int64_t sort_order = 0;
  std::optional<std::string> deliverables;
  std::optional<std::string> owner;
};

// A link of an asset to a version, with the stored asset it points to: the
// first five fields are the link's (id is the link row's), the rest the asset's.
struct TechPackAssetLink {
  int64_t id = 0;
  int64_t asset_id = 0;
  std::string role;
  int64_t sort_order = 0;
  std::optional<std::string> caption;
  std::string kind;
  std::string path;
  std::optional<std::string> original_name;
  std::optional<std::string> mime;
  std::optional<int64_t> bytes;
  std::optional<std::string> sha256;
  std::optional<int64_t> job_id;
};

// The one details row of a version. The three JSON columns lose their _json
// ending: the lists read as empty and production_ratio as {} when the stored
// text does not parse as what they hold.
struct VersionDetails {
  std::optional<std::string> design_intent;
  std::optional<std::string> fit_intent;
  std::vector<std::string> key_features;
  std::optional<std::string> care_library_id;
  std::optional<std::string> care_text_en;
  std::optional<std::string> care_text_bn;
  std::vector<std::string> care_symbols;
  std::optional<double> shrinkage_max_pct;
  std::optional<std::string> measurements_basis;
  std::optional<std::string> fold_method;
  std::optional<std::string> folded_dimensions;
  std::optional<std::string> polybag_spec;
  std::optional<std::string> hangtag_position;
  std::optional<int64_t> pcs_per_carton;
  std::optional<std::string> carton_spec;
  std::optional<double> net_weight_value;
  std::optional<double> gross_weight_value;
  std::optional<std::string> weight_unit;
  Json production_ratio = Json::object();
  std::optional<std::string> aql_level;
  std::optional<double> aql_critical;
  std::optional<double> aql_major;
  std::optional<double> aql_minor;
  std::optional<int64_t> measurement_audit_min_pcs;
  std::optional<std::string> compliance_mode;
  std::optional<std::string> deviation_rule;
  bool artwork_none_confirmed = false;
  std::optional<std::string> season_label;
  std::optional<std::string> department;
  std::optional<std::string> origin_country;
  std::optional<std::string> fibre_content;
  std::optional<std::string> main_label_spec;
  std::optional<std::string> care_label_spec;
  std::optional<std::string> hangtag_spec;
  std::optional<std::string> carton_marks;
  std::optional<std::string> barcode_spec;
  std::optional<std::string> sampling_standard;
  std::optional<std::string> inspection_level;
  std::optional<std::string> sampling_type;
  std::optional<std::string> notes_to_factory;
};

}  // namespace loomaris::lab
