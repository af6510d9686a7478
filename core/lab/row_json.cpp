/*
 * Writes a pack's records as JSON onto a streaming writer. Most records go through db::write_json
 * with a table type that describes them, while asset links and version details are written key by
 * key here. The list functions pass the single-record functions to write_rows, so a record looks
 * the same in a list as by itself. Each function appends one whole value at the writer's current
 * position and returns nothing, so the caller must first have written the key or opened the array
 * that the value belongs to.
 */
#include "lab/row_json.hpp"

#include <map>
#include <string>
#include <vector>

#include "lab/pack_tables.hpp"
#include "lab/section_tables.hpp"

namespace loomaris::lab {

namespace {

// Row is deduced from both the span and the function pointer, so pairing a list with another
// record's writer does not compile. An empty span still writes its brackets.
template <typename Row>
void write_rows(json::StreamWriter& out, std::span<const Row> rows,
                void (*write)(json::StreamWriter&, const Row&)) {
  out.begin_array();
  for (const auto& row : rows) write(out, row);
  out.end_array();
}

}  // namespace

// The table type chooses what is written for the record. The sealed snapshot uses these functions
// too, so a key added, renamed or moved changes the bytes sealed from then on, even for rows that
// did not change.
void colourway_to_json(json::StreamWriter& out, const Colourway& r) {
  db::write_json<ColourwayRowTable>(out, r);
}

void pom_to_json(json::StreamWriter& out, const Pom& r) {
  db::write_json<PomRowTable>(out, r);
}

void bom_line_to_json(json::StreamWriter& out, const BomLine& r) {
  db::write_json<BomLineRowTable>(out, r);
}

void construction_op_to_json(json::StreamWriter& out, const ConstructionOp& r) {
  db::write_json<ConstructionOpRowTable>(out, r);
}

void callout_to_json(json::StreamWriter& out, const Callout& r) {
  db::write_json<CalloutRowTable>(out, r);
}

void artwork_placement_to_json(json::StreamWriter& out, const ArtworkPlacement& r) {
  db::write_json<ArtworkRowTable>(out, r);
}

void qc_checkpoint_to_json(json::StreamWriter& out, const QcCheckpoint& r) {
  db::write_json<QcCheckpointRowTable>(out, r);
}

void lab_test_to_json(json::StreamWriter& out, const LabTest& r) {
  db::write_json<LabTestRowTable>(out, r);
}

void sign_off_to_json(json::StreamWriter& out, const TechPackSignOff& r) {
  db::write_json<SignOffRowTable>(out, r);
}

void sample_schedule_milestone_to_json(json::StreamWriter& out, const ScheduleMilestone& r) {
  db::write_json<ScheduleMilestoneRowTable>(out, r);
}

// No table type stands behind this record, so a field added to the link shows up in replies only
// after it gets a line here.
void pack_asset_to_json(json::StreamWriter& out, const TechPackAssetLink& r) {
  out.begin_object();
  out.key("asset_id").value(r.asset_id);
  out.key("bytes").value(r.bytes);
  out.key("caption").value(r.caption);
  out.key("job_id").value(r.job_id);
  out.key("kind").value(r.kind);
  // The sorted place follows the written name and not the field's: link_id stands between kind and
  // mime although the field is id.
  out.key("link_id").value(r.id);
  out.key("mime").value(r.mime);
  out.key("original_name").value(r.original_name);
  out.key("path").value(r.path);
  out.key("role").value(r.role);
  out.key("sha256").value(r.sha256);
  out.key("sort_order").value(r.sort_order);
  out.end_object();
}

// This function and the list functions below differ only in the record writer they hand over. The
// rows are only viewed, so they need to live no longer than the call.
void colourways_to_json(json::StreamWriter& out, std::span<const Colourway> rows) {
  write_rows(out, rows, colourway_to_json);
}
void poms_to_json(json::StreamWriter& out, std::span<const Pom> rows) {
  write_rows(out, rows, pom_to_json);
}
void bom_lines_to_json(json::StreamWriter& out, std::span<const BomLine> rows) {
  write_rows(out, rows, bom_line_to_json);
}
void construction_ops_to_json(json::StreamWriter& out, std::span<const ConstructionOp> rows) {
  write_rows(out, rows, construction_op_to_json);
}
void callouts_to_json(json::StreamWriter& out, std::span<const Callout> rows) {
  write_rows(out, rows, callout_to_json);
}
void artwork_placements_to_json(json::StreamWriter& out, std::span<const ArtworkPlacement> rows) {
  write_rows(out, rows, artwork_placement_to_json);
}
void qc_checkpoints_to_json(json::StreamWriter& out, std::span<const QcCheckpoint> rows) {
  write_rows(out, rows, qc_checkpoint_to_json);
}
void lab_tests_to_json(json::StreamWriter& out, std::span<const LabTest> rows) {
  write_rows(out, rows, lab_test_to_json);
}
void sign_offs_to_json(json::StreamWriter& out, std::span<const TechPackSignOff> rows) {
  write_rows(out, rows, sign_off_to_json);
}
void sample_schedule_to_json(json::StreamWriter& out, std::span<const ScheduleMilestone> rows) {
  write_rows(out, rows, sample_schedule_milestone_to_json);
}
void pack_assets_to_json(json::StreamWriter& out, std::span<const TechPackAssetLink> rows) {
  write_rows(out, rows, pack_asset_to_json);
}

// The keys match the columns of tech_pack_version_details without version_id: 27 from the table's
// creation and 13 added at start, which makes 40. A column added there needs its own line here.
void version_details_to_json(json::StreamWriter& out,
                             const std::optional<VersionDetails>& details) {
  // A key written by the caller must be followed by a value, so a version without details writes
  // null and does not simply return.
  if (!details) {
    out.null();
    return;
  }
  const VersionDetails& r = *details;
  // The order is kept by hand and is that of bytes, where the underscore sorts before the small
  // letters: fold_method comes before folded_dimensions, and measurement_audit_min_pcs before
  // measurements_basis.
  out.begin_object();
  out.key("aql_critical").value(r.aql_critical);
  out.key("aql_level").value(r.aql_level);
  out.key("aql_major").value(r.aql_major);
  out.key("aql_minor").value(r.aql_minor);
  out.key("artwork_none_confirmed").value(r.artwork_none_confirmed);
  out.key("barcode_spec").value(r.barcode_spec);
  out.key("care_label_spec").value(r.care_label_spec);
  out.key("care_library_id").value(r.care_library_id);
  // The key is written by itself because write_text_list appends the array as its value; nothing
  // may be written between the two calls.
  out.key("care_symbols");
  db::write_text_list(out, r.care_symbols);
  out.key("care_text_bn").value(r.care_text_bn);
  out.key("care_text_en").value(r.care_text_en);
  out.key("carton_marks").value(r.carton_marks);
  out.key("carton_spec").value(r.carton_spec);
  out.key("compliance_mode").value(r.compliance_mode);
  out.key("department").value(r.department);
  out.key("design_intent").value(r.design_intent);
  out.key("deviation_rule").value(r.deviation_rule);
  out.key("fibre_content").value(r.fibre_content);
  out.key("fit_intent").value(r.fit_intent);
  out.key("fold_method").value(r.fold_method);
  out.key("folded_dimensions").value(r.folded_dimensions);
  out.key("gross_weight_value").value(r.gross_weight_value);
  out.key("hangtag_position").value(r.hangtag_position);
  out.key("hangtag_spec").value(r.hangtag_spec);
  out.key("inspection_level").value(r.inspection_level);
  out.key("key_features");
  db::write_text_list(out, r.key_features);
  out.key("main_label_spec").value(r.main_label_spec);
  out.key("measurement_audit_min_pcs").value(r.measurement_audit_min_pcs);
  out.key("measurements_basis").value(r.measurements_basis);
  out.key("net_weight_value").value(r.net_weight_value);
  out.key("notes_to_factory").value(r.notes_to_factory);
  out.key("origin_country").value(r.origin_country);
  out.key("pcs_per_carton").value(r.pcs_per_carton);
  out.key("polybag_spec").value(r.polybag_spec);
  out.key("production_ratio").value(r.production_ratio);
  out.key("sampling_standard").value(r.sampling_standard);
  out.key("sampling_type").value(r.sampling_type);
  out.key("season_label").value(r.season_label);
  out.key("shrinkage_max_pct").value(r.shrinkage_max_pct);
  out.key("weight_unit").value(r.weight_unit);
  out.end_object();
}

void tech_pack_to_json(json::StreamWriter& out, const TechPack& r) {
  db::write_json<TechPackTable>(out, r);
}

void tech_pack_version_to_json(json::StreamWriter& out, const TechPackVersion& version) {
  db::write_json<TechPackVersionTable>(out, version);
}

// Both flags are worked out while writing and are not columns of tech_pack_versions, so is_working
// is only as current as the pointer the caller passes.
void tech_pack_version_with_flags_to_json(json::StreamWriter& out, const TechPackVersion& version,
                                          std::optional<int64_t> current_version_id) {
  FlaggedVersion flagged{version};
  // The pointer is tested before it is read, so a pack without one marks no version as working.
  // With the pointer at 12, version 12 gives true and version 11 false.
  flagged.is_working = current_version_id && *current_version_id == version.id;
  // Only the issue time counts here; the lock time and the lifecycle status are not looked at.
  flagged.is_frozen = version.issued_at.has_value();
  db::write_json<FlaggedVersionTable>(out, flagged);
}

}  // namespace loomaris::lab
