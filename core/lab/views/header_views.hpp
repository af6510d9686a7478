// The header records of a frozen version's document view: the style, the size
// chart and the version details. Like every view record they are read from an
// object by key (keys they do not name are skipped, whatever they hold) or
// from an array by position; a missing key gives the field's empty value (the
// empty text, none, false, 0, the empty list), and a value of the wrong kind
// refuses the whole read. Every reader throws json::DecodeError.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/record_decoder.hpp"

namespace loomaris::lab {

struct StyleView {
  std::string code;
  std::string name;
  std::optional<double> target_price;
  std::optional<int64_t> moq_per_colour;
  std::optional<int64_t> lead_days;
  std::optional<std::string> status;

  static const json::RecordDescriptor<StyleView>& descriptor();
  friend bool operator==(const StyleView&, const StyleView&) = default;
};

struct ChartView {
  std::optional<std::string> name;
  std::optional<int64_t> version;

  static const json::RecordDescriptor<ChartView>& descriptor();
  friend bool operator==(const ChartView&, const ChartView&) = default;
};

// 38 of the 40 keys of a details object: care_library_id and compliance_mode
// are skipped (the pack's compliance mode is read at the top of the document).
// The last three fields stand here in an order of their own, which only the
// array form sees.
struct DetailsView {
  std::optional<std::string> design_intent;
  std::optional<std::string> fit_intent;
  std::vector<std::string> key_features;
  std::optional<std::string> care_text_en;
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
  // Whatever JSON value the details hold, null when none.
  Json production_ratio;
  std::optional<std::string> aql_level;
  std::optional<double> aql_critical;
  std::optional<double> aql_major;
  std::optional<double> aql_minor;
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
  std::optional<std::string> care_text_bn;
  std::optional<std::string> deviation_rule;
  std::optional<int64_t> measurement_audit_min_pcs;

  static const json::RecordDescriptor<DetailsView>& descriptor();
  friend bool operator==(const DetailsView&, const DetailsView&) = default;
};

// One record from an object or an array; another value fails naming
// "struct StyleView" (ChartView, DetailsView).
StyleView deserialize_style_view(const Json& value);
ChartView deserialize_chart_view(const Json& value);
DetailsView deserialize_details_view(const Json& value);

}  // namespace loomaris::lab
