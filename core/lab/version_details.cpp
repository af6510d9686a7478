/*
 * Reads a version's details row into a VersionDetails, checking the JSON columns on the way.
 * load_version_details selects the columns of DetailsTable and hands the row to
 * map_tech_pack_version_details_row, which finds each value by its place in that same table
 * definition. The readers in stored_columns then parse the three JSON texts. A column that fails
 * throws, so no half-filled record is returned.
 */
#include "lab/version_details.hpp"

#include <string>

#include "json/strict_reader.hpp"
#include "lab/packs.hpp"
#include "lab/section_tables.hpp"
#include "lab/stored_columns.hpp"

namespace loomaris::lab {

namespace {

// A details column's position in the list the reader selects.
constexpr int column(std::string_view name) {
  // Positions are looked up by name, so the reads need no change when DetailsTable lists its
  // columns in another order.
  return static_cast<int>(db::column_position<DetailsTable>(name));
}

}  // namespace

// The row must come from a select of DetailsTable's own column list, as the positions hold for no
// other query. The version id is not among those columns, so the caller passes it in; it serves
// only to name the version in errors.
VersionDetails map_tech_pack_version_details_row(const db::Statement& row, int64_t version_id) {
  // The required JSON columns first, so a NULL there fails before anything else.
  std::string key_features = row.get_text(column("key_features_json"));
  std::string care_symbols = row.get_text(column("care_symbols_json"));
  std::string production_ratio = row.get_text(column("production_ratio_json"));

  VersionDetails d;
  d.design_intent = row.get_opt_text(column("design_intent"));
  d.fit_intent = row.get_opt_text(column("fit_intent"));
  // JSON is parsed in the order of these assignments, so when both key_features_json and
  // care_symbols_json are malformed, the error names key_features_json.
  d.key_features =
      read_text_list_column({"tech pack version", version_id, "key_features_json"}, key_features);
  d.care_library_id = row.get_opt_text(column("care_library_id"));
  d.care_text_en = row.get_opt_text(column("care_text_en"));
  d.care_text_bn = row.get_opt_text(column("care_text_bn"));
  d.care_symbols =
      read_text_list_column({"tech pack version", version_id, "care_symbols_json"}, care_symbols);
  d.shrinkage_max_pct = row.get_opt_double(column("shrinkage_max_pct"));
  d.measurements_basis = row.get_opt_text(column("measurements_basis"));
  d.fold_method = row.get_opt_text(column("fold_method"));
  d.folded_dimensions = row.get_opt_text(column("folded_dimensions"));
  d.polybag_spec = row.get_opt_text(column("polybag_spec"));
  d.hangtag_position = row.get_opt_text(column("hangtag_position"));
  d.pcs_per_carton = row.get_opt_int64(column("pcs_per_carton"));
  d.carton_spec = row.get_opt_text(column("carton_spec"));
  d.net_weight_value = row.get_opt_double(column("net_weight_value"));
  d.gross_weight_value = row.get_opt_double(column("gross_weight_value"));
  d.weight_unit = row.get_opt_text(column("weight_unit"));
  // Only syntax and nesting depth are checked, so any JSON value passes, a bare number or null
  // included. Code that uses the ratio cannot take an object for granted.
  d.production_ratio = read_json_column({"tech pack version", version_id, "production_ratio_json"},
                                        production_ratio);
  d.aql_level = row.get_opt_text(column("aql_level"));
  d.aql_critical = row.get_opt_double(column("aql_critical"));
  d.aql_major = row.get_opt_double(column("aql_major"));
  d.aql_minor = row.get_opt_double(column("aql_minor"));
  d.measurement_audit_min_pcs = row.get_opt_int64(column("measurement_audit_min_pcs"));
  d.compliance_mode = row.get_opt_text(column("compliance_mode"));
  d.deviation_rule = row.get_opt_text(column("deviation_rule"));
  d.artwork_none_confirmed = row.get_bool(column("artwork_none_confirmed"));
  d.season_label = row.get_opt_text(column("season_label"));
  d.department = row.get_opt_text(column("department"));
  d.origin_country = row.get_opt_text(column("origin_country"));
  d.fibre_content = row.get_opt_text(column("fibre_content"));
  d.main_label_spec = row.get_opt_text(column("main_label_spec"));
  d.care_label_spec = row.get_opt_text(column("care_label_spec"));
  d.hangtag_spec = row.get_opt_text(column("hangtag_spec"));
  d.carton_marks = row.get_opt_text(column("carton_marks"));
  d.barcode_spec = row.get_opt_text(column("barcode_spec"));
  d.sampling_standard = row.get_opt_text(column("sampling_standard"));
  d.inspection_level = row.get_opt_text(column("inspection_level"));
  d.sampling_type = row.get_opt_text(column("sampling_type"));
  d.notes_to_factory = row.get_opt_text(column("notes_to_factory"));
  return d;
}

std::optional<VersionDetails> load_version_details(db::Connection& db, int64_t version_id) {
  // The id is used twice: bound as ?1 to find the row, and captured so that the mapper can name
  // the version.
  return db.query_row(
      db::select_from<DetailsTable>() + " WHERE version_id = ?1",
      [&](const db::Statement& row) { return map_tech_pack_version_details_row(row, version_id); },
      version_id);
}

}  // namespace loomaris::lab
