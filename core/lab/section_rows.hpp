// The stored rows of one tech pack version as records: the details row and
// the lists of each section. Pom, BomLine, Callout and ArtworkPlacement are
// the section records shared with the section editor and with the readers of
// a frozen document. A list row is its section input with the row id (and
// what is worked out on reading): lab/section_tables.hpp describes both once.
// A field that may be NULL in its column is optional.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

struct Colourway : ColourwayInput {
  int64_t id = 0;
};

// A point of measure. Both maps are keyed by size label in byte order, not in
// the pack's size order; display_values holds only the sizes that have one.
struct Pom : PomFields {
  int64_t id = 0;
  std::map<std::string, double> values;
  std::map<std::string, std::string> display_values;
};

struct BomLine : BomLineInput {
  int64_t id = 0;
  // The line's cost per garment, wastage included, in the minor units of
  // unit_cost_minor; no column: worked out whenever the line is read
  // (bom_line_total_minor), none when the cost or the consumption is none.
  std::optional<int64_t> line_total_minor;
};

struct ConstructionOp : ConstructionOpInput {
  int64_t id = 0;
};

struct Callout : CalloutInput {
  int64_t id = 0;
};

// Artwork rows keep their insertion (id) order: the input's sort_order is never stored.
struct ArtworkPlacement : ArtworkInput {
  int64_t id = 0;
};

struct QcCheckpoint : QcCheckpointInput {
  int64_t id = 0;
};

struct LabTest : LabTestInput {
  int64_t id = 0;
};

struct TechPackSignOff {
  int64_t id = 0;
  std::string stage;
  std::string decision;
  std::optional<int64_t> actor_user_id;
  std::string actor_role;
  std::optional<std::string> actor_name_snapshot;
  std::optional<std::string> note;
  std::string created_at;
};

struct ScheduleMilestone : ScheduleMilestoneInput {
  int64_t id = 0;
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
