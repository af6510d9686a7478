// The columns of each content table of a version besides id and version_id,
// in the order the section inputs declare their fields: the one list that
// copying a version and saving a section both write. Fixed names only: no
// SQL built from them ever holds request text.
#pragma once

#include <string_view>

namespace loomaris::lab {

inline constexpr std::string_view kColourwayColumns[] = {
    "sort_order",      "name",       "standard_system",  "standard_code",    "hex",
    "swatch_asset_id", "swatch_ref", "lab_dip_a_status", "lab_dip_b_status", "lab_dip_c_status",
    "lab_dip_note",    "is_primary", "shade_tolerance"};
inline constexpr std::string_view kPomColumns[] = {"code",
                                                   "name",
                                                   "method",
                                                   "unit",
                                                   "base_size",
                                                   "tolerance_value",
                                                   "tolerance_unit",
                                                   "grade_value",
                                                   "grade_rule",
                                                   "graded",
                                                   "measurement_condition",
                                                   "diagram_view",
                                                   "diagram_x",
                                                   "diagram_y",
                                                   "diagram_x2",
                                                   "diagram_y2",
                                                   "diagram_label_side",
                                                   "sort_order",
                                                   "half_measure",
                                                   "pom_kind"};
inline constexpr std::string_view kBomColumns[] = {
    "line_code",     "group_name",    "component",
    "specification", "composition",   "gsm",
    "colour",        "colourway_id",  "supplier_name",
    "vendor_id",     "placement",     "consumption_per_pc",
    "unit",          "wastage_pct",   "unit_cost_minor",
    "currency",      "swatch_ref",    "approval_status",
    "sort_order",    "colour_mode",   "fabric_construction",
    "finish",        "gsm_tolerance", "shrinkage_limit_pct",
    "supplier_ref",  "dimension_spec"};
inline constexpr std::string_view kConstructionColumns[] = {"op_no",
                                                            "operation",
                                                            "stitch_type",
                                                            "spi",
                                                            "seam_allowance_value",
                                                            "seam_allowance_unit",
                                                            "thread_bom_line_id",
                                                            "machine",
                                                            "specification",
                                                            "critical",
                                                            "sort_order",
                                                            "iso_stitch_class",
                                                            "spi_tolerance",
                                                            "finished_dimension"};
inline constexpr std::string_view kCalloutColumns[] = {
    "callout_code", "asset_id", "view", "feature", "construction_op_id", "x", "y",
    "sort_order",   "note"};
inline constexpr std::string_view kArtworkColumns[] = {
    "technique",           "motif_name",         "motif_asset_id",
    "width_value",         "height_value",       "size_unit",
    "placement_text",      "anchor_landmark",    "distance_from_landmark",
    "placement_tolerance", "size_tolerance_pct", "same_all_sizes",
    "durability",          "stitch_count_est",   "backing",
    "colour_count",        "colour_refs"};
inline constexpr std::string_view kQcColumns[] = {"stage", "checkpoint", "critical", "sort_order"};
inline constexpr std::string_view kLabTestColumns[] = {
    "test_name",  "method_standard", "requirement", "applies_to",
    "sort_order", "result_status",   "result_value"};
inline constexpr std::string_view kScheduleColumns[] = {
    "milestone", "planned_date", "actual_date",  "status",
    "note",      "sort_order",   "deliverables", "owner"};

}  // namespace loomaris::lab
