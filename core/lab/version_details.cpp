#include "lab/version_details.hpp"

#include <string>

#include "json/strict_reader.hpp"
#include "lab/packs.hpp"
#include "lab/stored_columns.hpp"

namespace loomaris::lab {

VersionDetails map_tech_pack_version_details_row(const db::Statement& row, int64_t version_id) {
  // The required JSON columns first, so a NULL there fails before anything else.
  std::string key_features = row.get_text(2);
  std::string care_symbols = row.get_text(6);
  std::string production_ratio = row.get_text(18);

  VersionDetails d;
  d.design_intent = row.get_opt_text(0);
  d.fit_intent = row.get_opt_text(1);
  d.key_features =
      read_text_list_column({"tech pack version", version_id, "key_features_json"}, key_features);
  d.care_library_id = row.get_opt_text(3);
  d.care_text_en = row.get_opt_text(4);
  d.care_text_bn = row.get_opt_text(5);
  d.care_symbols =
      read_text_list_column({"tech pack version", version_id, "care_symbols_json"}, care_symbols);
  d.shrinkage_max_pct = row.get_opt_double(7);
  d.measurements_basis = row.get_opt_text(8);
  d.fold_method = row.get_opt_text(9);
  d.folded_dimensions = row.get_opt_text(10);
  d.polybag_spec = row.get_opt_text(11);
  d.hangtag_position = row.get_opt_text(12);
  d.pcs_per_carton = row.get_opt_int64(13);
  d.carton_spec = row.get_opt_text(14);
  d.net_weight_value = row.get_opt_double(15);
  d.gross_weight_value = row.get_opt_double(16);
  d.weight_unit = row.get_opt_text(17);
  d.production_ratio = read_json_column({"tech pack version", version_id, "production_ratio_json"},
                                        production_ratio);
  d.aql_level = row.get_opt_text(19);
  d.aql_critical = row.get_opt_double(20);
  d.aql_major = row.get_opt_double(21);
  d.aql_minor = row.get_opt_double(22);
  d.measurement_audit_min_pcs = row.get_opt_int64(23);
  d.compliance_mode = row.get_opt_text(24);
  d.deviation_rule = row.get_opt_text(25);
  d.artwork_none_confirmed = row.get_bool(26);
  d.season_label = row.get_opt_text(27);
  d.department = row.get_opt_text(28);
  d.origin_country = row.get_opt_text(29);
  d.fibre_content = row.get_opt_text(30);
  d.main_label_spec = row.get_opt_text(31);
  d.care_label_spec = row.get_opt_text(32);
  d.hangtag_spec = row.get_opt_text(33);
  d.carton_marks = row.get_opt_text(34);
  d.barcode_spec = row.get_opt_text(35);
  d.sampling_standard = row.get_opt_text(36);
  d.inspection_level = row.get_opt_text(37);
  d.sampling_type = row.get_opt_text(38);
  d.notes_to_factory = row.get_opt_text(39);
  return d;
}

std::optional<VersionDetails> load_version_details(db::Connection& db, int64_t version_id) {
  return db.query_row(
      std::string("SELECT ") + kVersionDetailsColumns +
          " FROM tech_pack_version_details WHERE version_id = ?1",
      [&](const db::Statement& row) { return map_tech_pack_version_details_row(row, version_id); },
      version_id);
}

}  // namespace loomaris::lab
