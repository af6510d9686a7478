// A filled working version made with plain SQL: every section holds rows, every
// link between them is set, and the pack raises no readiness finding. The
// shape sets how many rows each section gets, for the suites and the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::testing {

// Fills one version with linked rows, all inside a single transaction. The shape's counts drive
// the loops, and the size labels are worked out first because the pack, the version and every
// measurement use them. Sections are then inserted in dependency order: colourways before the BOM
// lines that point to them, BOM lines before operations, operations before callouts. Ids gathered
// along the way supply those links, and a section left empty by the shape turns the links to it
// into NULL or leaves them out.
struct PackShape {
  int sizes = 3;      // labels XS, S, M, L, XL, XXL, 3XL, 4XL, then 5XL, 6XL ...
  int poms = 2;       // each graded, with a value for every size
  int bom_lines = 2;  // the first is the main fabric
  int rows = 2;       // colourways, operations, callouts, artwork, QC, lab tests, schedule, assets
};

// The first eight labels come from the table, later ones from the index: i = 8 gives 8 - 3, so 5XL
// follows 4XL. A count of 0 gives an empty list.
inline std::vector<std::string> size_labels(int count) {
  const char* named[] = {"XS", "S", "M", "L", "XL", "XXL", "3XL", "4XL"};
  std::vector<std::string> labels;
  for (int i = 0; i < count; ++i) {
    labels.push_back(i < 8 ? named[i] : std::to_string(i - 3) + "XL");
  }
  return labels;
}

// Fills `version_id` of `pack_id` (which has no rows yet) and gives the pack the
// shape's size set with its middle label as base size.
inline void fill_version(db::Connection& db, int64_t pack_id, int64_t version_id,
                         const PackShape& shape = {}) {
  const auto labels = size_labels(shape.sizes);
  // Integer division picks the upper middle for even counts: 3 sizes give index 1 (S), 4 give
  // index 2 (M). The shape needs at least one size, since labels[base] is read below.
  const size_t base = labels.size() / 2;
  std::string size_set = "[";
  // Every label but the first brings its own comma, giving ["XS","S","M"] for three sizes. Labels
  // go in unescaped, which works because they hold only letters and digits.
  for (size_t i = 0; i < labels.size(); ++i) size_set += (i ? ",\"" : "\"") + labels[i] + "\"";
  size_set += "]";
  db::Transaction tx(db);
  db.execute("UPDATE tech_packs SET size_set_json = ?1, base_size = ?2 WHERE id = ?3", size_set,
             labels[base], pack_id);
  db.execute("UPDATE tech_pack_versions SET size_set_json = ?1, base_size = ?2 WHERE id = ?3",
             size_set, labels[base], version_id);
  // Ids kept so that later sections can refer to rows of earlier ones.
  std::vector<int64_t> colourways, bom, ops;
  for (int i = 0; i < shape.rows; ++i) {
    db.execute(
        "INSERT INTO tech_pack_colourways (version_id, sort_order, name, standard_system, "
        "standard_code, hex, lab_dip_a_status, is_primary) VALUES (?1, ?2, ?3, 'Pantone TCX', "
        "?4, '#223344', 'approved', ?5)",
        version_id, i, "Colour " + std::to_string(i), "19-" + std::to_string(3900 + i), i == 0);
    colourways.push_back(db.last_insert_rowid());
  }
  for (int p = 0; p < shape.poms; ++p) {
    db.execute(
        "INSERT INTO tech_pack_poms (version_id, code, name, method, unit, base_size, "
        "tolerance_value, tolerance_unit, grade_value, grade_rule, graded, measurement_condition, "
        "sort_order) VALUES (?1, ?2, ?3, 'laid flat', 'in', ?4, 0.25, 'in', 0.5, 'linear', 1, "
        "'flat, after wash', ?5)",
        version_id, "P" + std::to_string(p), "Point " + std::to_string(p), labels[base], p);
    // Saved before the inner loop, whose own inserts change the last row id.
    int64_t pom = db.last_insert_rowid();
    for (size_t s = 0; s < labels.size(); ++s) {
      // Each step away from the base adds 0.5, matching the grade_value stored above: the first
      // point over three sizes gets 19.5, 20.0 and 20.5. The casts matter because s - base is
      // unsigned and would wrap for sizes below the base.
      double value = 20.0 + p + 0.5 * (static_cast<double>(s) - static_cast<double>(base));
      db.execute(
          "INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) "
          "VALUES (?1, ?2, ?3, ?4)",
          pom, labels[s], value, s == base ? std::optional<std::string>("base") : std::nullopt);
    }
  }
  // Lines take the colourways in turn, wrapping round when there are more lines than colourways.
  // With none, the link is NULL, and the test for empty also keeps the modulo from dividing by
  // zero.
  for (int b = 0; b < shape.bom_lines; ++b) {
    db.execute(
        "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
        "specification, composition, gsm, colour, colourway_id, supplier_name, placement, "
        "consumption_per_pc, unit, wastage_pct, unit_cost_minor, currency, sort_order, "
        "colour_mode) VALUES (?1, ?2, ?3, 'Poplin', 'plain', '100% cotton', 120.0, 'Navy', ?4, "
        "'Mills', 'body', 1.25, 'm', 3.0, 250, 'BDT', ?5, 'matched')",
        version_id, "B-" + std::to_string(b), b == 0 ? "main fabric" : "trim",
        colourways.empty() ? std::optional<int64_t>() : colourways[b % colourways.size()], b);
    bom.push_back(db.last_insert_rowid());
  }
  // One pass adds a row to each remaining repeated section. Operations are numbered 10, 20, 30 and
  // take their thread line from the BOM in turn.
  for (int i = 0; i < shape.rows; ++i) {
    db.execute(
        "INSERT INTO tech_pack_construction_ops (version_id, op_no, operation, stitch_type, spi, "
        "thread_bom_line_id, critical, sort_order, iso_stitch_class) VALUES (?1, ?2, ?3, "
        "'lockstitch', 12.0, ?4, 1, ?5, '301')",
        version_id, 10 * (i + 1), "Operation " + std::to_string(i),
        bom.empty() ? std::optional<int64_t>() : bom[i % bom.size()], i);
    ops.push_back(db.last_insert_rowid());
    // ops.back() is the operation inserted just above, so callout and operation pair up one to
    // one.
    db.execute(
        "INSERT INTO tech_pack_callouts (version_id, callout_code, view, feature, "
        "construction_op_id, x, y, sort_order) VALUES (?1, ?2, 'front', 'Placket', ?3, 0.25, "
        "0.5, ?4)",
        version_id, "C-" + std::to_string(i), ops.back(), i);
    // The last row id is still the callout's here, so no other insert may come between the two
    // statements.
    if (!bom.empty()) {
      db.execute(
          "INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) VALUES (?1, ?2)",
          db.last_insert_rowid(), bom[i % bom.size()]);
    }
    db.execute(
        "INSERT INTO tech_pack_artwork_placements (version_id, technique, placement_text, "
        "anchor_landmark, width_value) VALUES (?1, 'screen print', '2 in below HPS', 'HPS', 3.0)",
        version_id);
    db.execute(
        "INSERT INTO tech_pack_qc_checkpoints (version_id, stage, checkpoint, critical, "
        "sort_order) VALUES (?1, 'inline', ?2, 1, ?3)",
        version_id, "Check " + std::to_string(i), i);
    db.execute(
        "INSERT INTO tech_pack_lab_tests (version_id, test_name, method_standard, requirement, "
        "sort_order) VALUES (?1, ?2, 'ISO 105', '4', ?3)",
        version_id, "Test " + std::to_string(i), i);
    db.execute(
        "INSERT INTO tech_pack_sample_schedule (version_id, milestone, planned_date, sort_order) "
        "VALUES (?1, ?2, '2027-03-01', ?3)",
        version_id, "Milestone " + std::to_string(i), i);
    // The version id in the path keeps assets of different versions apart.
    db.execute("INSERT INTO assets (kind, path, original_name) VALUES ('reference', ?1, ?2)",
               "board/" + std::to_string(version_id) + "-" + std::to_string(i) + ".png", "ref.png");
    // This relies on the asset insert directly above, whose row id it links.
    db.execute(
        "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order) VALUES (?1, ?2, "
        "'reference', ?3)",
        version_id, db.last_insert_rowid(), i);
  }
  // One row per version, hence outside the loop. The ratio 8 + 8 + 8 adds up to the 24 pieces per
  // carton.
  db.execute(
      "INSERT INTO tech_pack_version_details (version_id, care_text_en, key_features_json, "
      "pcs_per_carton, production_ratio_json, aql_level, aql_critical, aql_major, aql_minor) "
      "VALUES (?1, 'Wash cold', '[\"Collar\"]', 24, '{\"L\":8,\"M\":8,\"S\":8}', 'II', 0.0, 2.5, "
      "4.0)",
      version_id);
  // The same wording as on each measurement point, so pack and points agree.
  db.execute("UPDATE tech_packs SET measurement_condition = 'flat, after wash' WHERE id = ?1",
             pack_id);
  tx.commit();
}

}  // namespace loomaris::testing
