// The details row of a version: free text, packing, labelling and inspection
// parameters, at most one row per version.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "lab/section_rows.hpp"

namespace loomaris::lab {

// The 40 columns of tech_pack_version_details that the record holds, in order.
inline constexpr const char* kVersionDetailsColumns =
    "design_intent, fit_intent, key_features_json, care_library_id, care_text_en, care_text_bn, "
    "care_symbols_json, shrinkage_max_pct, measurements_basis, fold_method, folded_dimensions, "
    "polybag_spec, hangtag_position, pcs_per_carton, carton_spec, net_weight_value, "
    "gross_weight_value, weight_unit, production_ratio_json, aql_level, aql_critical, aql_major, "
    "aql_minor, measurement_audit_min_pcs, compliance_mode, deviation_rule, "
    "artwork_none_confirmed, season_label, department, origin_country, fibre_content, "
    "main_label_spec, care_label_spec, hangtag_spec, carton_marks, barcode_spec, "
    "sampling_standard, inspection_level, sampling_type, notes_to_factory";

// One row of the 40 columns as a record of the version. The three JSON
// columns and artwork_none_confirmed must be present; a stored text that is no
// array of strings, or a production ratio that does not parse, fails the read
// naming the version and the column.
VersionDetails map_tech_pack_version_details_row(const db::Statement& row, int64_t version_id);

// The version's details, or none when it has no row (also for an id that
// names no version). Throws the database error of the first unreadable column.
std::optional<VersionDetails> load_version_details(db::Connection& db, int64_t version_id);

}  // namespace loomaris::lab
