#include "lab/sections/details_section.hpp"

#include <string>
#include <string_view>
#include <vector>

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "lab/sections/section_save.hpp"
#include "lab/version_details.hpp"

namespace loomaris::lab {

namespace {

// The 40 column names of the details row, in their order.
std::vector<std::string_view> details_columns() {
  std::vector<std::string_view> names;
  std::string_view rest = kVersionDetailsColumns;
  while (!rest.empty()) {
    size_t comma = rest.find(", ");
    names.push_back(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 2);
  }
  return names;
}

std::string text_list_json(const std::optional<std::vector<std::string>>& list) {
  return json::to_compact(list ? Json(*list) : Json::array());
}

}  // namespace

void save_details_section(db::Connection& db, int64_t pack_id, const DetailsInput& d) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  if (d.compliance_mode && *d.compliance_mode != "export" && *d.compliance_mode != "local" &&
      *d.compliance_mode != "none") {
    throw CoreError::validation("compliance_mode must be one of export, local, none");
  }
  const std::string key_features = text_list_json(d.key_features);
  const std::string care_symbols = text_list_json(d.care_symbols);
  const std::string production_ratio =
      json::to_compact(d.production_ratio ? *d.production_ratio : Json::object());

  constexpr std::string_view keys[] = {"version_id"};
  static const std::string write =
      section_row_sql("tech_pack_version_details", keys, details_columns(), RowWrite::InPlace);
  commit_section_change(db, target, {"details", "Pack details updated"}, 1, [&] {
    db.execute(write, target.version.id, d.design_intent, d.fit_intent, key_features,
               d.care_library_id, d.care_text_en, d.care_text_bn, care_symbols, d.shrinkage_max_pct,
               d.measurements_basis, d.fold_method, d.folded_dimensions, d.polybag_spec,
               d.hangtag_position, d.pcs_per_carton, d.carton_spec, d.net_weight_value,
               d.gross_weight_value, d.weight_unit, production_ratio, d.aql_level, d.aql_critical,
               d.aql_major, d.aql_minor, d.measurement_audit_min_pcs, d.compliance_mode,
               d.deviation_rule, d.artwork_none_confirmed.value_or(false), d.season_label,
               d.department, d.origin_country, d.fibre_content, d.main_label_spec,
               d.care_label_spec, d.hangtag_spec, d.carton_marks, d.barcode_spec,
               d.sampling_standard, d.inspection_level, d.sampling_type, d.notes_to_factory);
  });
}

}  // namespace loomaris::lab
