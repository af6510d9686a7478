#include "lab/row_json.hpp"

#include <map>
#include <string>
#include <vector>

namespace loomaris::lab {

namespace {

void write_text_list(json::StreamWriter& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const auto& t : texts) out.value(t);
  out.end_array();
}

void write_int_list(json::StreamWriter& out, const std::vector<int64_t>& numbers) {
  out.begin_array();
  for (int64_t n : numbers) out.value(n);
  out.end_array();
}

// std::map orders its labels by byte, the order the writer wants.
template <typename Value>
void write_label_map(json::StreamWriter& out, const std::map<std::string, Value>& entries) {
  out.begin_object();
  for (const auto& [label, v] : entries) out.key(label).value(v);
  out.end_object();
}
void write_float_map(json::StreamWriter& out, const std::map<std::string, double>& entries) {
  write_label_map(out, entries);
}
void write_text_map(json::StreamWriter& out, const std::map<std::string, std::string>& entries) {
  write_label_map(out, entries);
}

template <typename Row>
void write_rows(json::StreamWriter& out, std::span<const Row> rows,
                void (*write)(json::StreamWriter&, const Row&)) {
  out.begin_array();
  for (const auto& row : rows) write(out, row);
  out.end_array();
}

struct VersionFlags {
  bool is_working;
  bool is_frozen;
};

// The version's keys in byte order, with the two flags in their place when given.
void write_version(json::StreamWriter& out, const TechPackVersion& r, const VersionFlags* flags) {
  out.begin_object();
  out.key("base_size").value(r.base_size);
  out.key("change_summary").value(r.change_summary);
  out.key("chart_id").value(r.chart_id);
  out.key("chart_name").value(r.chart_name);
  out.key("chart_version").value(r.chart_version);
  out.key("created_at").value(r.created_at);
  out.key("created_by_user_id").value(r.created_by_user_id);
  out.key("id").value(r.id);
  if (flags) {
    out.key("is_frozen").value(flags->is_frozen);
    out.key("is_working").value(flags->is_working);
  }
  out.key("issued_at").value(r.issued_at);
  out.key("lifecycle_status").value(r.lifecycle_status);
  out.key("locked_at").value(r.locked_at);
  out.key("pdf_asset_id").value(r.pdf_asset_id);
  out.key("size_set");
  write_text_list(out, r.size_set);
  out.key("snapshot_hash").value(r.snapshot_hash);
  out.key("source").value(r.source);
  out.key("superseded_by_version_id").value(r.superseded_by_version_id);
  out.key("tech_pack_id").value(r.tech_pack_id);
  out.key("version_label").value(r.version_label);
  out.key("version_no").value(r.version_no);
  out.end_object();
}

}  // namespace

void colourway_to_json(json::StreamWriter& out, const Colourway& r) {
  out.begin_object();
  out.key("hex").value(r.hex);
  out.key("id").value(r.id);
  out.key("is_primary").value(r.is_primary);
  out.key("lab_dip_a_status").value(r.lab_dip_a_status);
  out.key("lab_dip_b_status").value(r.lab_dip_b_status);
  out.key("lab_dip_c_status").value(r.lab_dip_c_status);
  out.key("lab_dip_note").value(r.lab_dip_note);
  out.key("name").value(r.name);
  out.key("shade_tolerance").value(r.shade_tolerance);
  out.key("sort_order").value(r.sort_order);
  out.key("standard_code").value(r.standard_code);
  out.key("standard_system").value(r.standard_system);
  out.key("swatch_asset_id").value(r.swatch_asset_id);
  out.key("swatch_ref").value(r.swatch_ref);
  out.end_object();
}

void pom_to_json(json::StreamWriter& out, const Pom& r) {
  out.begin_object();
  out.key("base_size").value(r.base_size);
  out.key("code").value(r.code);
  out.key("diagram_label_side").value(r.diagram_label_side);
  out.key("diagram_view").value(r.diagram_view);
  out.key("diagram_x").value(r.diagram_x);
  out.key("diagram_x2").value(r.diagram_x2);
  out.key("diagram_y").value(r.diagram_y);
  out.key("diagram_y2").value(r.diagram_y2);
  out.key("display_values");
  write_text_map(out, r.display_values);
  out.key("grade_rule").value(r.grade_rule);
  out.key("grade_value").value(r.grade_value);
  out.key("graded").value(r.graded);
  out.key("half_measure").value(r.half_measure);
  out.key("id").value(r.id);
  out.key("measurement_condition").value(r.measurement_condition);
  out.key("method").value(r.method);
  out.key("name").value(r.name);
  out.key("pom_kind").value(r.pom_kind);
  out.key("sort_order").value(r.sort_order);
  out.key("tolerance_unit").value(r.tolerance_unit);
  out.key("tolerance_value").value(r.tolerance_value);
  out.key("unit").value(r.unit);
  out.key("values");
  write_float_map(out, r.values);
  out.end_object();
}

void bom_line_to_json(json::StreamWriter& out, const BomLine& r) {
  out.begin_object();
  out.key("approval_status").value(r.approval_status);
  out.key("colour").value(r.colour);
  out.key("colour_mode").value(r.colour_mode);
  out.key("colourway_id").value(r.colourway_id);
  out.key("component").value(r.component);
  out.key("composition").value(r.composition);
  out.key("consumption_per_pc").value(r.consumption_per_pc);
  out.key("currency").value(r.currency);
  out.key("dimension_spec").value(r.dimension_spec);
  out.key("fabric_construction").value(r.fabric_construction);
  out.key("finish").value(r.finish);
  out.key("group_name").value(r.group_name);
  out.key("gsm").value(r.gsm);
  out.key("gsm_tolerance").value(r.gsm_tolerance);
  out.key("id").value(r.id);
  out.key("line_code").value(r.line_code);
  out.key("line_total_minor").value(r.line_total_minor);
  out.key("placement").value(r.placement);
  out.key("shrinkage_limit_pct").value(r.shrinkage_limit_pct);
  out.key("sort_order").value(r.sort_order);
  out.key("specification").value(r.detail);
  out.key("supplier_name").value(r.supplier_name);
  out.key("supplier_ref").value(r.supplier_ref);
  out.key("swatch_ref").value(r.swatch_ref);
  out.key("unit").value(r.unit);
  out.key("unit_cost_minor").value(r.unit_cost_minor);
  out.key("vendor_id").value(r.vendor_id);
  out.key("wastage_pct").value(r.wastage_pct);
  out.end_object();
}

void construction_op_to_json(json::StreamWriter& out, const ConstructionOp& r) {
  out.begin_object();
  out.key("critical").value(r.critical);
  out.key("finished_dimension").value(r.finished_dimension);
  out.key("id").value(r.id);
  out.key("iso_stitch_class").value(r.iso_stitch_class);
  out.key("machine").value(r.machine);
  out.key("op_no").value(r.op_no);
  out.key("operation").value(r.operation);
  out.key("seam_allowance_unit").value(r.seam_allowance_unit);
  out.key("seam_allowance_value").value(r.seam_allowance_value);
  out.key("sort_order").value(r.sort_order);
  out.key("specification").value(r.detail);
  out.key("spi").value(r.spi);
  out.key("spi_tolerance").value(r.spi_tolerance);
  out.key("stitch_type").value(r.stitch_type);
  out.key("thread_bom_line_id").value(r.thread_bom_line_id);
  out.end_object();
}

void callout_to_json(json::StreamWriter& out, const Callout& r) {
  out.begin_object();
  out.key("asset_id").value(r.asset_id);
  out.key("bom_line_ids");
  write_int_list(out, r.bom_line_ids);
  out.key("callout_code").value(r.callout_code);
  out.key("construction_op_id").value(r.construction_op_id);
  out.key("feature").value(r.feature);
  out.key("id").value(r.id);
  out.key("note").value(r.note);
  out.key("sort_order").value(r.sort_order);
  out.key("view").value(r.view);
  out.key("x").value(r.x);
  out.key("y").value(r.y);
  out.end_object();
}

void artwork_placement_to_json(json::StreamWriter& out, const ArtworkPlacement& r) {
  out.begin_object();
  out.key("anchor_landmark").value(r.anchor_landmark);
  out.key("backing").value(r.backing);
  out.key("colour_count").value(r.colour_count);
  out.key("colour_refs").value(r.colour_refs);
  out.key("distance_from_landmark").value(r.distance_from_landmark);
  out.key("durability").value(r.durability);
  out.key("height_value").value(r.height_value);
  out.key("id").value(r.id);
  out.key("motif_asset_id").value(r.motif_asset_id);
  out.key("motif_name").value(r.motif_name);
  out.key("placement_text").value(r.placement_text);
  out.key("placement_tolerance").value(r.placement_tolerance);
  out.key("same_all_sizes").value(r.same_all_sizes);
  out.key("size_tolerance_pct").value(r.size_tolerance_pct);
  out.key("size_unit").value(r.size_unit);
  out.key("stitch_count_est").value(r.stitch_count_est);
  out.key("technique").value(r.technique);
  out.key("width_value").value(r.width_value);
  out.end_object();
}

void qc_checkpoint_to_json(json::StreamWriter& out, const QcCheckpoint& r) {
  out.begin_object();
  out.key("checkpoint").value(r.checkpoint);
  out.key("critical").value(r.critical);
  out.key("id").value(r.id);
  out.key("sort_order").value(r.sort_order);
  out.key("stage").value(r.stage);
  out.end_object();
}

void lab_test_to_json(json::StreamWriter& out, const LabTest& r) {
  out.begin_object();
  out.key("applies_to").value(r.applies_to);
  out.key("id").value(r.id);
  out.key("method_standard").value(r.method_standard);
  out.key("requirement").value(r.requirement);
  out.key("result_status").value(r.result_status);
  out.key("result_value").value(r.result_value);
  out.key("sort_order").value(r.sort_order);
  out.key("test_name").value(r.test_name);
  out.end_object();
}

void approval_to_json(json::StreamWriter& out, const TechPackApproval& r) {
  out.begin_object();
  out.key("actor_name_snapshot").value(r.actor_name_snapshot);
  out.key("actor_role").value(r.actor_role);
  out.key("actor_user_id").value(r.actor_user_id);
  out.key("created_at").value(r.created_at);
  out.key("decision").value(r.decision);
  out.key("id").value(r.id);
  out.key("note").value(r.note);
  out.key("stage").value(r.stage);
  out.end_object();
}

void sample_schedule_milestone_to_json(json::StreamWriter& out, const ScheduleMilestone& r) {
  out.begin_object();
  out.key("actual_date").value(r.actual_date);
  out.key("deliverables").value(r.deliverables);
  out.key("id").value(r.id);
  out.key("milestone").value(r.milestone);
  out.key("note").value(r.note);
  out.key("owner").value(r.owner);
  out.key("planned_date").value(r.planned_date);
  out.key("sort_order").value(r.sort_order);
  out.key("status").value(r.status);
  out.end_object();
}

void pack_asset_to_json(json::StreamWriter& out, const TechPackAssetLink& r) {
  out.begin_object();
  out.key("asset_id").value(r.asset_id);
  out.key("bytes").value(r.bytes);
  out.key("caption").value(r.caption);
  out.key("job_id").value(r.job_id);
  out.key("kind").value(r.kind);
  out.key("link_id").value(r.id);
  out.key("mime").value(r.mime);
  out.key("original_name").value(r.original_name);
  out.key("path").value(r.path);
  out.key("role").value(r.role);
  out.key("sha256").value(r.sha256);
  out.key("sort_order").value(r.sort_order);
  out.end_object();
}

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
void approvals_to_json(json::StreamWriter& out, std::span<const TechPackApproval> rows) {
  write_rows(out, rows, approval_to_json);
}
void sample_schedule_to_json(json::StreamWriter& out, std::span<const ScheduleMilestone> rows) {
  write_rows(out, rows, sample_schedule_milestone_to_json);
}
void pack_assets_to_json(json::StreamWriter& out, std::span<const TechPackAssetLink> rows) {
  write_rows(out, rows, pack_asset_to_json);
}

void version_details_to_json(json::StreamWriter& out,
                             const std::optional<VersionDetails>& details) {
  if (!details) {
    out.null();
    return;
  }
  const VersionDetails& r = *details;
  out.begin_object();
  out.key("aql_critical").value(r.aql_critical);
  out.key("aql_level").value(r.aql_level);
  out.key("aql_major").value(r.aql_major);
  out.key("aql_minor").value(r.aql_minor);
  out.key("artwork_none_confirmed").value(r.artwork_none_confirmed);
  out.key("barcode_spec").value(r.barcode_spec);
  out.key("care_label_spec").value(r.care_label_spec);
  out.key("care_library_id").value(r.care_library_id);
  out.key("care_symbols");
  write_text_list(out, r.care_symbols);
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
  write_text_list(out, r.key_features);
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
  out.begin_object();
  out.key("base_size").value(r.base_size);
  out.key("chart_id").value(r.chart_id);
  out.key("compliance_mode").value(r.compliance_mode);
  out.key("created_at").value(r.created_at);
  out.key("current_version_id").value(r.current_version_id);
  out.key("design_job_id").value(r.design_job_id);
  out.key("draft_version_no").value(r.draft_version_no);
  out.key("id").value(r.id);
  out.key("locked").value(r.locked);
  out.key("measurement_condition").value(r.measurement_condition);
  out.key("measurement_unit").value(r.measurement_unit);
  out.key("pack").value(r.pack);
  out.key("size_set");
  write_text_list(out, r.size_set);
  out.key("source").value(r.source);
  out.key("status").value(r.status);
  out.key("style_id").value(r.style_id);
  out.key("updated_at").value(r.updated_at);
  out.end_object();
}

void tech_pack_version_to_json(json::StreamWriter& out, const TechPackVersion& version) {
  write_version(out, version, nullptr);
}

void tech_pack_version_with_flags_to_json(json::StreamWriter& out, const TechPackVersion& version,
                                          std::optional<int64_t> current_version_id) {
  VersionFlags flags{current_version_id && *current_version_id == version.id,
                     version.issued_at.has_value()};
  write_version(out, version, &flags);
}

}  // namespace loomaris::lab
