#include "lab/version_rows.hpp"

#include <cmath>

#include "text/checked_arithmetic.hpp"

namespace loomaris::lab {

namespace {

Colourway map_colourway(const db::Statement& row) {
  Colourway c;
  c.id = row.get_int64(0);
  c.sort_order = row.get_int64(1);
  c.name = row.get_text(2);
  c.standard_system = row.get_opt_text(3);
  c.standard_code = row.get_opt_text(4);
  c.hex = row.get_opt_text(5);
  c.swatch_asset_id = row.get_opt_int64(6);
  c.swatch_ref = row.get_opt_text(7);
  c.lab_dip_a_status = row.get_text(8);
  c.lab_dip_b_status = row.get_text(9);
  c.lab_dip_c_status = row.get_text(10);
  c.lab_dip_note = row.get_opt_text(11);
  c.is_primary = row.get_bool(12);
  c.shade_tolerance = row.get_opt_text(13);
  return c;
}

Pom map_pom(const db::Statement& row) {
  Pom p;
  p.id = row.get_int64(0);
  p.code = row.get_text(1);
  p.name = row.get_text(2);
  p.method = row.get_text(3);
  p.unit = row.get_text(4);
  p.base_size = row.get_text(5);
  p.tolerance_value = row.get_opt_double(6);
  p.tolerance_unit = row.get_opt_text(7);
  p.grade_value = row.get_opt_double(8);
  p.grade_rule = row.get_opt_text(9);
  p.graded = row.get_bool(10);
  p.measurement_condition = row.get_opt_text(11);
  p.diagram_view = row.get_opt_text(12);
  p.diagram_x = row.get_opt_double(13);
  p.diagram_y = row.get_opt_double(14);
  p.diagram_x2 = row.get_opt_double(15);
  p.diagram_y2 = row.get_opt_double(16);
  p.diagram_label_side = row.get_opt_text(17);
  p.sort_order = row.get_int64(18);
  p.half_measure = row.get_bool(19);
  p.pom_kind = row.get_opt_text(20);
  return p;
}

ConstructionOp map_construction_op(const db::Statement& row) {
  ConstructionOp o;
  o.id = row.get_int64(0);
  o.op_no = row.get_int64(1);
  o.operation = row.get_text(2);
  o.stitch_type = row.get_opt_text(3);
  o.spi = row.get_opt_double(4);
  o.seam_allowance_value = row.get_opt_double(5);
  o.seam_allowance_unit = row.get_opt_text(6);
  o.thread_bom_line_id = row.get_opt_int64(7);
  o.machine = row.get_opt_text(8);
  o.detail = row.get_opt_text(9);
  o.critical = row.get_bool(10);
  o.sort_order = row.get_int64(11);
  o.iso_stitch_class = row.get_opt_text(12);
  o.spi_tolerance = row.get_opt_double(13);
  o.finished_dimension = row.get_opt_text(14);
  return o;
}

Callout map_callout(const db::Statement& row) {
  Callout c;
  c.id = row.get_int64(0);
  c.callout_code = row.get_text(1);
  c.asset_id = row.get_opt_int64(2);
  c.view = row.get_text(3);
  c.feature = row.get_text(4);
  c.construction_op_id = row.get_opt_int64(5);
  c.x = row.get_opt_double(6);
  c.y = row.get_opt_double(7);
  c.sort_order = row.get_int64(8);
  c.note = row.get_opt_text(9);
  return c;
}

ArtworkPlacement map_artwork(const db::Statement& row) {
  ArtworkPlacement a;
  a.id = row.get_int64(0);
  a.technique = row.get_text(1);
  a.motif_name = row.get_opt_text(2);
  a.motif_asset_id = row.get_opt_int64(3);
  a.width_value = row.get_opt_double(4);
  a.height_value = row.get_opt_double(5);
  a.size_unit = row.get_opt_text(6);
  a.placement_text = row.get_opt_text(7);
  a.anchor_landmark = row.get_opt_text(8);
  a.distance_from_landmark = row.get_opt_double(9);
  a.placement_tolerance = row.get_opt_double(10);
  a.size_tolerance_pct = row.get_opt_double(11);
  a.same_all_sizes = row.get_bool(12);
  a.durability = row.get_opt_text(13);
  a.stitch_count_est = row.get_opt_int64(14);
  a.backing = row.get_opt_text(15);
  a.colour_count = row.get_opt_int64(16);
  a.colour_refs = row.get_opt_text(17);
  return a;
}

QcCheckpoint map_qc_checkpoint(const db::Statement& row) {
  return QcCheckpoint{row.get_int64(0), row.get_text(1), row.get_text(2), row.get_bool(3),
                      row.get_int64(4)};
}

LabTest map_lab_test(const db::Statement& row) {
  LabTest t;
  t.id = row.get_int64(0);
  t.test_name = row.get_text(1);
  t.method_standard = row.get_opt_text(2);
  t.requirement = row.get_text(3);
  t.applies_to = row.get_opt_text(4);
  t.sort_order = row.get_int64(5);
  t.result_status = row.get_text(6);
  t.result_value = row.get_opt_text(7);
  return t;
}

TechPackApproval map_approval(const db::Statement& row) {
  TechPackApproval a;
  a.id = row.get_int64(0);
  a.stage = row.get_text(1);
  a.decision = row.get_text(2);
  a.actor_user_id = row.get_opt_int64(3);
  a.actor_role = row.get_text(4);
  a.actor_name_snapshot = row.get_opt_text(5);
  a.note = row.get_opt_text(6);
  a.created_at = row.get_text(7);
  return a;
}

ScheduleMilestone map_milestone(const db::Statement& row) {
  ScheduleMilestone m;
  m.id = row.get_int64(0);
  m.milestone = row.get_text(1);
  m.planned_date = row.get_opt_text(2);
  m.actual_date = row.get_opt_text(3);
  m.status = row.get_text(4);
  m.note = row.get_opt_text(5);
  m.sort_order = row.get_int64(6);
  m.deliverables = row.get_opt_text(7);
  m.owner = row.get_opt_text(8);
  return m;
}

TechPackAssetLink map_asset_link(const db::Statement& row) {
  TechPackAssetLink l;
  l.id = row.get_int64(0);
  l.asset_id = row.get_int64(1);
  l.role = row.get_text(2);
  l.sort_order = row.get_int64(3);
  l.caption = row.get_opt_text(4);
  l.kind = row.get_text(5);
  l.path = row.get_text(6);
  l.original_name = row.get_opt_text(7);
  l.mime = row.get_opt_text(8);
  l.bytes = row.get_opt_int64(9);
  l.sha256 = row.get_opt_text(10);
  l.job_id = row.get_opt_int64(11);
  return l;
}

}  // namespace

std::vector<Colourway> load_version_colourways(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, sort_order, name, standard_system, standard_code, hex, swatch_asset_id, "
      "swatch_ref, lab_dip_a_status, lab_dip_b_status, lab_dip_c_status, lab_dip_note, "
      "is_primary, shade_tolerance FROM tech_pack_colourways WHERE version_id = ?1 "
      "ORDER BY sort_order, id",
      map_colourway, version_id);
}

std::vector<Pom> load_version_poms(db::Connection& db, int64_t version_id) {
  // Every POM row is read before any value, so the two queries never interleave.
  auto poms = db.query_rows(
      "SELECT id, code, name, method, unit, base_size, tolerance_value, tolerance_unit, "
      "grade_value, grade_rule, graded, measurement_condition, diagram_view, diagram_x, "
      "diagram_y, diagram_x2, diagram_y2, diagram_label_side, sort_order, half_measure, "
      "pom_kind FROM tech_pack_poms WHERE version_id = ?1 ORDER BY sort_order, id",
      map_pom, version_id);
  for (auto& pom : poms) {
    auto values = db.cached(
        "SELECT size_label, value, display_value FROM tech_pack_pom_values WHERE pom_id = ?1 "
        "ORDER BY id");
    values.bind(1, pom.id);
    while (values.step()) {
      std::string label = values.get_text(0);
      double value = values.get_double(1);
      auto display = values.get_opt_text(2);
      // A label met twice keeps its later row.
      pom.values[label] = value;
      if (display) pom.display_values[label] = std::move(*display);
    }
  }
  return poms;
}

std::optional<int64_t> bom_line_total_minor(std::optional<double> consumption_per_pc,
                                            double wastage_pct,
                                            std::optional<int64_t> unit_cost_minor) {
  if (!consumption_per_pc || !unit_cost_minor) return std::nullopt;
  double factor = wastage_pct / 100.0 + 1.0;
  double quantity = factor * *consumption_per_pc;
  double amount = static_cast<double>(*unit_cost_minor) * quantity;
  return text::round_to_i64(amount);
}

BomLine map_tech_pack_bom_lines_row(const db::Statement& row) {
  BomLine b;
  // The cost columns first: line_total_minor is worked out from them.
  b.consumption_per_pc = row.get_opt_double(12);
  b.wastage_pct = row.get_double(14);
  b.unit_cost_minor = row.get_opt_int64(15);
  b.id = row.get_int64(0);
  b.line_code = row.get_text(1);
  b.group_name = row.get_text(2);
  b.component = row.get_text(3);
  b.detail = row.get_text(4);
  b.composition = row.get_opt_text(5);
  b.gsm = row.get_opt_double(6);
  b.colour = row.get_opt_text(7);
  b.colourway_id = row.get_opt_int64(8);
  b.supplier_name = row.get_opt_text(9);
  b.vendor_id = row.get_opt_int64(10);
  b.placement = row.get_text(11);
  b.unit = row.get_text(13);
  b.currency = row.get_opt_text(16);
  b.swatch_ref = row.get_opt_text(17);
  b.approval_status = row.get_text(18);
  b.sort_order = row.get_int64(19);
  b.colour_mode = row.get_opt_text(20);
  b.fabric_construction = row.get_opt_text(21);
  b.finish = row.get_opt_text(22);
  b.gsm_tolerance = row.get_opt_double(23);
  b.shrinkage_limit_pct = row.get_opt_double(24);
  b.supplier_ref = row.get_opt_text(25);
  b.dimension_spec = row.get_opt_text(26);
  b.line_total_minor = bom_line_total_minor(b.consumption_per_pc, b.wastage_pct, b.unit_cost_minor);
  return b;
}

std::vector<BomLine> load_version_bom_lines(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, line_code, group_name, component, specification, composition, gsm, colour, "
      "colourway_id, supplier_name, vendor_id, placement, consumption_per_pc, unit, wastage_pct, "
      "unit_cost_minor, currency, swatch_ref, approval_status, sort_order, colour_mode, "
      "fabric_construction, finish, gsm_tolerance, shrinkage_limit_pct, supplier_ref, "
      "dimension_spec FROM tech_pack_bom_lines WHERE version_id = ?1 ORDER BY sort_order, id",
      map_tech_pack_bom_lines_row, version_id);
}

std::vector<ConstructionOp> load_version_construction_ops(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, op_no, operation, stitch_type, spi, seam_allowance_value, seam_allowance_unit, "
      "thread_bom_line_id, machine, specification, critical, sort_order, iso_stitch_class, "
      "spi_tolerance, finished_dimension FROM tech_pack_construction_ops WHERE version_id = ?1 "
      "ORDER BY sort_order, id",
      map_construction_op, version_id);
}

std::vector<Callout> load_version_callouts(db::Connection& db, int64_t version_id) {
  auto callouts = db.query_rows(
      "SELECT id, callout_code, asset_id, view, feature, construction_op_id, x, y, sort_order, "
      "note FROM tech_pack_callouts WHERE version_id = ?1 ORDER BY sort_order, id",
      map_callout, version_id);
  for (auto& callout : callouts) {
    callout.bom_line_ids = db.query_rows(
        "SELECT bom_line_id FROM tech_pack_callout_bom_lines WHERE callout_id = ?1 "
        "ORDER BY bom_line_id",
        [](const db::Statement& row) { return row.get_int64(0); }, callout.id);
  }
  return callouts;
}

std::vector<ArtworkPlacement> load_version_artwork(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, technique, motif_name, motif_asset_id, width_value, height_value, size_unit, "
      "placement_text, anchor_landmark, distance_from_landmark, placement_tolerance, "
      "size_tolerance_pct, same_all_sizes, durability, stitch_count_est, backing, colour_count, "
      "colour_refs FROM tech_pack_artwork_placements WHERE version_id = ?1 ORDER BY id",
      map_artwork, version_id);
}

std::vector<QcCheckpoint> load_version_qc_checkpoints(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, stage, checkpoint, critical, sort_order FROM tech_pack_qc_checkpoints "
      "WHERE version_id = ?1 ORDER BY sort_order, id",
      map_qc_checkpoint, version_id);
}

std::vector<LabTest> load_version_lab_tests(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, test_name, method_standard, requirement, applies_to, sort_order, "
      "result_status, result_value FROM tech_pack_lab_tests WHERE version_id = ?1 "
      "ORDER BY sort_order, id",
      map_lab_test, version_id);
}

std::vector<TechPackApproval> load_version_approvals(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT id, stage, decision, actor_user_id, actor_role, actor_name_snapshot, note, "
      "created_at FROM tech_pack_approvals WHERE version_id = ?1 ORDER BY id",
      map_approval, version_id);
}

std::vector<ScheduleMilestone> load_version_sample_schedule(db::Connection& db,
                                                            int64_t version_id) {
  return db.query_rows(
      "SELECT id, milestone, planned_date, actual_date, status, note, sort_order, deliverables, "
      "owner FROM tech_pack_sample_schedule WHERE version_id = ?1 ORDER BY sort_order, id",
      map_milestone, version_id);
}

std::vector<TechPackAssetLink> load_version_asset_links(db::Connection& db, int64_t version_id) {
  return db.query_rows(
      "SELECT l.id, l.asset_id, l.role, l.sort_order, l.caption, a.kind, a.path, "
      "a.original_name, a.mime, a.bytes, a.sha256, a.job_id FROM tech_pack_assets l "
      "JOIN assets a ON a.id = l.asset_id WHERE l.version_id = ?1 ORDER BY l.sort_order, l.id",
      map_asset_link, version_id);
}

}  // namespace loomaris::lab
