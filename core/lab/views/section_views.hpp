// The section records of a frozen version's document view: one record per
// row of a section list, with the fields the documents draw from. The
// snapshot writes more keys into each row (row ids, sort orders, links the
// documents do not follow); the views skip every key they do not name. The
// reading rules are those of every view record (lab/views/header_views.hpp):
// by key or by position, a missing key gives the empty value, a wrong kind
// refuses the read. Every reader throws json::DecodeError.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/record_decoder.hpp"

namespace loomaris::lab {

struct ColourwayView {
  std::string name;
  std::optional<std::string> standard_system;
  std::optional<std::string> standard_code;
  std::optional<std::string> hex;
  std::optional<std::string> swatch_ref;
  std::string lab_dip_a_status;
  std::string lab_dip_b_status;
  std::string lab_dip_c_status;
  std::optional<std::string> lab_dip_note;
  bool is_primary = false;
  std::optional<std::string> shade_tolerance;

  static const json::RecordDescriptor<ColourwayView>& descriptor();
  friend bool operator==(const ColourwayView&, const ColourwayView&) = default;
};

struct PomView {
  std::string code;
  std::string name;
  std::string method;
  std::string unit;
  std::string base_size;
  std::optional<double> tolerance_value;
  std::optional<std::string> tolerance_unit;
  std::optional<double> grade_value;
  bool graded = false;
  std::optional<std::string> measurement_condition;
  bool half_measure = false;
  std::optional<std::string> pom_kind;
  std::optional<std::string> diagram_view;
  std::optional<double> diagram_x;
  std::optional<double> diagram_y;
  std::optional<double> diagram_x2;
  std::optional<double> diagram_y2;
  std::optional<std::string> diagram_label_side;
  // Size label to value and to display text, in byte order of the label.
  std::map<std::string, double> values;
  std::map<std::string, std::string> display_values;

  static const json::RecordDescriptor<PomView>& descriptor();
  friend bool operator==(const PomView&, const PomView&) = default;
};

struct BomView {
  int64_t id = 0;  // callouts name their BOM lines by it
  std::string line_code;
  std::string group_name;
  std::string component;
  // The material detail ("60s combed, 2/60"), stored and sent
  // under the trade word for it.
  std::string detail;
  std::optional<std::string> composition;
  std::optional<double> gsm;
  std::optional<std::string> colour;
  std::optional<std::string> supplier_name;
  std::string placement;
  std::optional<double> consumption_per_pc;
  std::string unit;
  double wastage_pct = 0;
  std::optional<int64_t> unit_cost_minor;
  std::optional<std::string> currency;
  std::optional<int64_t> line_total_minor;
  std::optional<std::string> colour_mode;
  std::optional<std::string> fabric_construction;
  std::optional<std::string> finish;
  std::optional<double> gsm_tolerance;
  std::optional<double> shrinkage_limit_pct;
  std::optional<std::string> supplier_ref;
  std::optional<std::string> dimension_spec;

  static const json::RecordDescriptor<BomView>& descriptor();
  friend bool operator==(const BomView&, const BomView&) = default;
};

struct OpView {
  int64_t id = 0;  // callouts name their operation by it
  int64_t op_no = 0;
  std::string operation;
  std::optional<std::string> stitch_type;
  std::optional<double> spi;
  std::optional<double> seam_allowance_value;
  std::optional<std::string> seam_allowance_unit;
  std::optional<std::string> machine;
  // The stitching detail ("SNLS, 12 SPI"), stored and sent
  // under the trade word for it.
  std::optional<std::string> detail;
  bool critical = false;
  std::optional<std::string> iso_stitch_class;
  std::optional<double> spi_tolerance;
  std::optional<std::string> finished_dimension;

  static const json::RecordDescriptor<OpView>& descriptor();
  friend bool operator==(const OpView&, const OpView&) = default;
};

struct CalloutView {
  std::string callout_code;
  std::optional<int64_t> asset_id;
  std::string view;
  std::string feature;
  std::optional<int64_t> construction_op_id;
  std::optional<double> x;
  std::optional<double> y;
  std::vector<int64_t> bom_line_ids;

  static const json::RecordDescriptor<CalloutView>& descriptor();
  friend bool operator==(const CalloutView&, const CalloutView&) = default;
};

struct ArtworkView {
  std::string technique;
  std::optional<std::string> motif_name;
  std::optional<double> width_value;
  std::optional<double> height_value;
  std::optional<std::string> size_unit;
  std::optional<std::string> placement_text;
  std::optional<std::string> anchor_landmark;
  std::optional<double> distance_from_landmark;
  std::optional<double> placement_tolerance;
  std::optional<double> size_tolerance_pct;
  std::optional<std::string> durability;
  std::optional<int64_t> stitch_count_est;
  std::optional<std::string> backing;
  std::optional<int64_t> colour_count;
  std::optional<std::string> colour_refs;

  static const json::RecordDescriptor<ArtworkView>& descriptor();
  friend bool operator==(const ArtworkView&, const ArtworkView&) = default;
};

struct QcView {
  std::string stage;
  std::string checkpoint;
  bool critical = false;

  static const json::RecordDescriptor<QcView>& descriptor();
  friend bool operator==(const QcView&, const QcView&) = default;
};

struct LabTestView {
  std::string test_name;
  std::optional<std::string> method_standard;
  std::string requirement;
  std::optional<std::string> applies_to;
  std::optional<std::string> result_status;
  std::optional<std::string> result_value;

  static const json::RecordDescriptor<LabTestView>& descriptor();
  friend bool operator==(const LabTestView&, const LabTestView&) = default;
};

struct ApprovalView {
  std::string stage;
  std::string decision;
  std::string actor_role;
  std::optional<std::string> actor_name_snapshot;
  std::optional<std::string> created_at;

  static const json::RecordDescriptor<ApprovalView>& descriptor();
  friend bool operator==(const ApprovalView&, const ApprovalView&) = default;
};

struct ScheduleView {
  std::string milestone;
  std::optional<std::string> planned_date;
  std::optional<std::string> actual_date;
  std::string status;
  std::optional<std::string> note;
  std::optional<std::string> deliverables;
  std::optional<std::string> owner;

  static const json::RecordDescriptor<ScheduleView>& descriptor();
  friend bool operator==(const ScheduleView&, const ScheduleView&) = default;
};

// A stored file linked to the version, known by the file's id (not the link's).
struct AssetView {
  int64_t asset_id = 0;
  std::string role;
  std::optional<std::string> caption;
  std::optional<std::string> original_name;

  static const json::RecordDescriptor<AssetView>& descriptor();
  friend bool operator==(const AssetView&, const AssetView&) = default;
};

// One element: an object or an array; another value fails naming "struct PomView" ...
PomView deserialize_pom_view(const Json& value);
BomView deserialize_bom_view(const Json& value);
ArtworkView deserialize_artwork_view(const Json& value);

// A list: the value must be an array ("a sequence" expected otherwise, null
// included); the first failing element ends the read.
std::vector<ColourwayView> deserialize_colourway_views(const Json& list);
std::vector<PomView> deserialize_pom_view_list(const Json& list);
std::vector<BomView> deserialize_bom_view_list(const Json& list);
std::vector<OpView> deserialize_op_view_list(const Json& list);
std::vector<CalloutView> deserialize_callout_view_list(const Json& list);
std::vector<ArtworkView> deserialize_artwork_view_list(const Json& list);
std::vector<QcView> deserialize_qc_view_list(const Json& list);
std::vector<LabTestView> deserialize_lab_test_view_list(const Json& list);
std::vector<ApprovalView> deserialize_approval_view_list(const Json& list);
std::vector<ScheduleView> deserialize_schedule_view_list(const Json& list);
std::vector<AssetView> deserialize_asset_view_list(const Json& list);

}  // namespace loomaris::lab
