/*
 * Writes the one details row of a version, either whole or merged with what is stored. Both kinds
 * of save end in write_details, which tests compliance_mode and then inserts or updates the row
 * keyed by version_id. A partial save first fills the fields the request did not carry from the
 * stored row, so the write itself can cover the full set of columns. The bind helpers give an
 * absent list, ratio or flag its stored default.
 */
#include "lab/sections/details_section.hpp"

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "lab/section_tables.hpp"
#include "lab/sections/section_save.hpp"
#include "lab/version_details.hpp"

namespace loomaris::lab {

// An absent list and an empty one are both stored as "[]", so the row does not tell them apart
// afterwards.
void DetailsTable::bind_text_list(db::Statement& st, int parameter,
                                  const std::optional<std::vector<std::string>>& list) {
  st.bind(parameter, json::to_compact(list ? Json(*list) : Json::array()));
}

void DetailsTable::bind_production_ratio(db::Statement& st, int parameter,
                                         const std::optional<Json>& ratio) {
  st.bind(parameter, json::to_compact(ratio ? *ratio : Json::object()));
}

void DetailsTable::bind_flag_or_false(db::Statement& st, int parameter,
                                      const std::optional<bool>& flag) {
  st.bind(parameter, flag.value_or(false));
}

namespace {

void write_details(db::Connection& db, const PackWithVersion& target, const DetailsInput& d) {
  // An absent mode passes. After a merge the test also covers a mode that came from the stored
  // row, not only one the request sent.
  if (d.compliance_mode && *d.compliance_mode != "export" && *d.compliance_mode != "local" &&
      *d.compliance_mode != "none") {
    throw CoreError::validation("compliance_mode must be one of export, local, none");
  }
  constexpr std::string_view keys[] = {"version_id"};
  // Built once, on the first save, since nothing in the text depends on the request.
  static const std::string write = section_row_sql(
      DetailsTable::table, keys, db::column_names<DetailsTable>(), RowWrite::InPlace);
  commit_section_change(db, target, {"details", "Pack details updated"}, 1, [&] {
    db::Statement st = db.cached(write);
    st.bind(1, target.version.id);
    // section_row_sql numbers the key before the columns, so version_id is ?1 and the fields start
    // at ?2.
    db::bind_columns<DetailsTable>(st, 2, d);
    st.run();
  });
}

}  // namespace

void save_details_section(db::Connection& db, int64_t pack_id, const DetailsInput& d) {
  write_details(db, load_pack_for_edit(db, pack_id), d);
}

void save_details_members(db::Connection& db, int64_t pack_id, DetailsInput sent,
                          const DetailsMembers& carried) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  // Without a stored row there is nothing to keep, and the fields not carried are written as they
  // stand in the record.
  if (auto row = load_version_details(db, target.version.id)) {
    const DetailsInput stored = details_input_from_row(*row);
    // Compares each field's JSON key with the carried names. A body of {"origin_country": null}
    // carries that one name, so the country is cleared while the other fields take their stored
    // values. The names are needed because an empty field in the record does not show whether the
    // body sent null or left the member out.
    std::apply(
        [&](const auto&... field) {
          ((carried.contains(field.key) ? void() : void(sent.*field.member = stored.*field.member)),
           ...);
        },
        DetailsTable::fields);
  }
  // The same target is passed on, so the merged row goes to the version its stored values were
  // read from.
  write_details(db, target, sent);
}

// A field left out here would be empty in the stored copy, and a partial save that does not carry
// it would then clear its column.
DetailsInput details_input_from_row(const VersionDetails& row) {
  DetailsInput in;
  in.design_intent = row.design_intent;
  in.fit_intent = row.fit_intent;
  in.key_features = row.key_features;
  in.care_library_id = row.care_library_id;
  in.care_text_en = row.care_text_en;
  in.care_text_bn = row.care_text_bn;
  in.care_symbols = row.care_symbols;
  in.shrinkage_max_pct = row.shrinkage_max_pct;
  in.measurements_basis = row.measurements_basis;
  in.fold_method = row.fold_method;
  in.folded_dimensions = row.folded_dimensions;
  in.polybag_spec = row.polybag_spec;
  in.hangtag_position = row.hangtag_position;
  in.pcs_per_carton = row.pcs_per_carton;
  in.carton_spec = row.carton_spec;
  in.net_weight_value = row.net_weight_value;
  in.gross_weight_value = row.gross_weight_value;
  in.weight_unit = row.weight_unit;
  in.production_ratio = row.production_ratio;
  in.aql_level = row.aql_level;
  in.aql_critical = row.aql_critical;
  in.aql_major = row.aql_major;
  in.aql_minor = row.aql_minor;
  in.measurement_audit_min_pcs = row.measurement_audit_min_pcs;
  in.compliance_mode = row.compliance_mode;
  in.deviation_rule = row.deviation_rule;
  in.artwork_none_confirmed = row.artwork_none_confirmed;
  in.season_label = row.season_label;
  in.department = row.department;
  in.origin_country = row.origin_country;
  in.fibre_content = row.fibre_content;
  in.main_label_spec = row.main_label_spec;
  in.care_label_spec = row.care_label_spec;
  in.hangtag_spec = row.hangtag_spec;
  in.carton_marks = row.carton_marks;
  in.barcode_spec = row.barcode_spec;
  in.sampling_standard = row.sampling_standard;
  in.inspection_level = row.inspection_level;
  in.sampling_type = row.sampling_type;
  in.notes_to_factory = row.notes_to_factory;
  return in;
}

}  // namespace loomaris::lab
