// The records that carry the sections of a technical pack, as a section save
// sends them. Each is declared once as a field table for the record decoder;
// member names that are no field names are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_decoder.hpp"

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

// The lists of the colourways and artwork sections; DecodeError on the first failure.
std::vector<ColourwayInput> deserialize_colourway_inputs(const Json& array);
std::vector<ArtworkInput> deserialize_artwork_inputs(const Json& array);

}  // namespace loomaris::lab
