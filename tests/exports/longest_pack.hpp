// A pack with every field at its longest: twelve sizes, many rows in every
// section, every optional text set and long, every list full. Pack 1 with its
// working version 1 in a fresh workspace, its image files written.
#pragma once

#include <string>

#include "exports/export_fixture.hpp"

namespace loomaris::testing {

// The text repeated (joined by blanks) until it is at least `length` long.
inline std::string long_text(const std::string& words, size_t length) {
  // Whole phrases are appended, never cut, so the result can overshoot `length` by up to the size
  // of `words`. "SWATCH-REF" with 40 grows 10, 21, 32, 43 and stops there. A phrase that is
  // already long enough comes back unchanged. Sizes are bytes, so Bengali text reaches its length
  // in fewer letters, but no character is split.
  std::string out = words;
  while (out.size() < length) out += " " + words;
  return out;
}

// Meant for a workspace that holds none of these rows yet: season, style, pack, version, assets
// and points of measure get fixed ids starting at 1, and later rows point at them by number.
inline void insert_longest_pack(TestWorkspace& ws) {
  db::Connection& db = ws.core().db;
  // The order matters: "L" at index 3 is the base size, and the graded values below are counted
  // from that index. The production ratio further down repeats the same twelve labels by hand, so
  // a change here must be made there too.
  const std::vector<std::string> sizes = {"XS",  "S",   "M",   "L",   "XL",  "XXL",
                                          "3XL", "4XL", "5XL", "6XL", "7XL", "8XL"};
  std::string size_set = "[";
  // Builds the JSON array by hand, with a comma before each label but the first: ["XS","S",...].
  // Nothing is escaped, so a label must not contain a quote or a backslash.
  for (size_t i = 0; i < sizes.size(); ++i) size_set += (i ? ",\"" : "\"") + sizes[i] + "\"";
  size_set += "]";
  db::Transaction tx(db);
  db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Autumn Winter 2027 Festive Capsule')");
  // The slash in the code matters for exports: export file names replace it with a hyphen, as in
  // TS-24/01 becoming TS-24-01.
  db.execute(
      "INSERT INTO styles (id, season_id, code, name, target_price, moq_per_colour, lead_days) "
      "VALUES (1, 1, 'TS-24/01-HW-DROP-SHOULDER-XL', ?1, 123456789.5, 1000000, 365)",
      "Relaxed heavyweight crew-neck tee with dropped shoulders, side vents and a curved hem");
  db.execute(
      "INSERT INTO tech_packs (id, style_id, source, status, size_set_json, base_size, "
      "measurement_unit, measurement_condition, compliance_mode, draft_version_no) VALUES (1, 1, "
      "'human', 'Issued for Proto', ?1, 'L', 'in', ?2, 'export', 1)",
      size_set, long_text("flat, relaxed, after one home wash and tumble dry", 120));
  // `issued_at` is left unset, which keeps this version the working draft. The export test freezes
  // it through the route and then finds the frozen version by `issued_at IS NOT NULL`. The size
  // set is the same text as the pack's, so the two agree.
  db.execute(
      "INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, "
      "lifecycle_status, source, base_size, size_set_json, change_summary) VALUES (1, 1, 1, "
      "'v1', 'Issued for Proto', 'human', 'L', ?1, ?2)",
      size_set, long_text("Second proto: chest and length graded again, rib changed", 300));
  // Pack and version refer to each other, so the pack goes in first without a current version and
  // is pointed at version 1 once that row exists.
  db.exec("UPDATE tech_packs SET current_version_id = 1 WHERE id = 1");

  const char* roles[] = {"cover_render", "flat_front", "reference", "flat_back",
                         "reference",    "detail",     "label",     "label"};
  // Asset ids run from 1 to 8, and the id also serves as the link's sort order. Even indexes are
  // JPEG and odd ones PNG, so the cover (0) is a JPEG while both flats (1 and 3) are PNGs. The
  // loop at the end that writes the files repeats this rule and must stay in step with it.
  for (int i = 0; i < 8; ++i) {
    const bool jpeg = i % 2 == 0;
    std::string path = "generations/long-" + std::to_string(i) + (jpeg ? ".jpg" : ".png");
    db.execute("INSERT INTO assets (id, kind, path, original_name) VALUES (?1, 'image', ?2, ?3)",
               i + 1, path, long_text("original picture name", 80) + (jpeg ? ".jpg" : ".png"));
    db.execute(
        "INSERT INTO tech_pack_assets (version_id, asset_id, role, sort_order, caption) VALUES "
        "(1, ?1, ?2, ?1, ?3)",
        i + 1, roles[i], long_text("Caption of the linked picture", 120));
  }

  for (int c = 0; c < 6; ++c) {
    db.execute(
        "INSERT INTO tech_pack_colourways (version_id, sort_order, name, standard_system, "
        "standard_code, hex, swatch_ref, lab_dip_a_status, lab_dip_b_status, lab_dip_c_status, "
        "lab_dip_note, is_primary, shade_tolerance) VALUES (1, ?1, ?2, ?3, ?4, '#1F2A44', ?5, "
        "'approved', 'not_submitted', 'rejected', ?6, ?7, ?8)",
        c, long_text("Midnight indigo heather melange", 60), "Pantone Fashion Home + Interiors TCX",
        "19-3920 TCX / 19-4025 TPG / 19-4024 TPX", long_text("SWATCH-REF", 40),
        long_text("Dip B resubmitted after a shade shift", 100), c == 0,
        long_text("dE CMC 2:1 under D65 and TL84", 60));
  }

  // The test looks for POM-30 as the last row, so this count and that check belong together. The
  // same holds for the 25 material lines (B-25) and the 18 callouts (CO-18).
  for (int p = 0; p < 30; ++p) {
    // Odd `p` goes to the front view and even `p` to the back. Each such pair shares one slot in a
    // grid of five columns and three rows, so lines within a view do not overlap. For p = 13 the
    // column is 13 / 2 % 5 = 1 and the row is 1: a level line from x 0.28 to 0.38 at y 0.37.
    db.execute(
        "INSERT INTO tech_pack_poms (id, version_id, code, name, method, unit, base_size, "
        "tolerance_value, tolerance_unit, grade_value, grade_rule, graded, measurement_condition, "
        "sort_order, half_measure, pom_kind, diagram_view, diagram_x, diagram_y, diagram_x2, "
        "diagram_y2) VALUES (?1, 1, ?2, ?3, ?4, 'in', 'L', 0.25, 'in', 0.5, 'linear', 1, ?5, ?1, "
        "?6, ?7, ?8, ?9, ?10, ?11, ?12)",
        p + 1, "POM-" + std::to_string(p + 1),
        long_text("Chest width at 2.5 cm below the armhole", 60),
        long_text("Lay the garment flat and measure edge to edge", 150), "flat, after wash",
        p % 3 == 0, p % 5 == 0 ? "construction" : "body", p % 2 ? "front" : "back",
        0.12 + 0.16 * (p / 2 % 5), 0.15 + 0.22 * (p / 10), 0.22 + 0.16 * (p / 2 % 5),
        0.15 + 0.22 * (p / 10));
    // Grades by 0.5 per size around L: XS is 35, L is 36.5 and 8XL is 40.5. The cast comes before
    // the subtraction because `s` is unsigned, and `s - 3` would wrap for the three smallest
    // sizes. All 30 rows get the same values, which is why the test can expect "36.5" more than 20
    // times.
    for (size_t s = 0; s < sizes.size(); ++s) {
      db.execute("INSERT INTO tech_pack_pom_values (pom_id, size_label, value) VALUES (?1, ?2, ?3)",
                 p + 1, sizes[s], 36.5 + 0.5 * (static_cast<double>(s) - 3));
    }
  }

  for (int b = 0; b < 25; ++b) {
    db.execute(
        "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
        "specification, composition, gsm, colour, supplier_name, placement, consumption_per_pc, "
        "unit, wastage_pct, unit_cost_minor, currency, sort_order, colour_mode, "
        "fabric_construction, finish, gsm_tolerance, shrinkage_limit_pct, supplier_ref, "
        "dimension_spec) VALUES (1, ?1, ?2, ?3, ?4, ?5, 280, ?6, ?7, ?8, 1.375, 'kg', 12.5, "
        "123456789, 'BDT', ?9, 'per_colourway', ?10, ?11, 7.5, 3.5, ?12, ?13)",
        "B-" + std::to_string(b + 1), b == 0 ? "main fabric" : "trim and accessories",
        long_text("Heavyweight single jersey", 60), long_text("Combed compact ring-spun yarn", 120),
        long_text("95% organic cotton 5% elastane", 60), long_text("Midnight indigo", 40),
        long_text("Dhaka Knit Composite Limited", 60), long_text("body, sleeves and facings", 60),
        b, long_text("30/1 Ne open-width", 60), long_text("enzyme and silicone wash", 60),
        long_text("DK-SJ-280-IND", 40), long_text("58 in cuttable width", 60));
  }

  // Operation numbers go 10, 20, up to 200, but the callouts refer to the row ids, which the
  // database hands out from 1 in an empty table.
  for (int o = 0; o < 20; ++o) {
    db.execute(
        "INSERT INTO tech_pack_construction_ops (version_id, op_no, operation, stitch_type, spi, "
        "seam_allowance_value, seam_allowance_unit, machine, specification, critical, sort_order, "
        "iso_stitch_class, spi_tolerance, finished_dimension) VALUES (1, ?1, ?2, ?3, 12, 0.625, "
        "'cm', ?4, ?5, ?6, ?7, '514', 1, ?8)",
        10 * (o + 1), long_text("Join shoulders with clear elastic tape", 80),
        long_text("4-thread overlock", 40), long_text("Pegasus M952 overlock", 40),
        long_text("Tape caught fully in the seam, no pleats", 120), o % 2 == 0, o,
        long_text("1 cm finished", 30));
  }

  const char* views[] = {"front", "back", "cuff", "collar"};
  // The first 14 callouts alternate between front and back, and the last four between cuff and
  // collar. Positions step along a diagonal and repeat after eight, so CO-1 and CO-9 sit on the
  // same point of the front view.
  for (int c = 0; c < 18; ++c) {
    db.execute(
        "INSERT INTO tech_pack_callouts (version_id, callout_code, view, feature, "
        "construction_op_id, x, y, sort_order) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        "CO-" + std::to_string(c + 1), views[c < 14 ? c % 2 : 2 + c % 2],
        long_text("Neck rib 1x1 with a 2 cm finished height", 70), (c % 20) + 1,
        0.2 + 0.04 * (c % 8), 0.25 + 0.04 * (c % 8), c);
    // The new callout's id is read as an argument, before this insert runs. Another insert placed
    // between the two statements would change what `last_insert_rowid` returns.
    db.execute("INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) VALUES (?1, 1)",
               db.last_insert_rowid());
  }

  for (int a = 0; a < 8; ++a) {
    db.execute(
        "INSERT INTO tech_pack_artwork_placements (version_id, technique, motif_name, "
        "width_value, height_value, size_unit, placement_text, anchor_landmark, "
        "distance_from_landmark, placement_tolerance, size_tolerance_pct, durability, "
        "stitch_count_est, backing, colour_count, colour_refs) VALUES (1, ?1, ?2, 24.5, 12.25, "
        "'cm', ?3, 'HPS', 8, 0.5, 2, ?4, 12000, ?5, 4, ?6)",
        long_text("water-based screen print", 40), long_text("Wave logo", 40),
        long_text("centre front chest", 80), long_text("wash 40 C x 25 cycles", 60),
        long_text("tear-away", 30), long_text("White / Coral / Navy", 60));
  }

  // Another hand-built JSON array: the repeated phrase must stay free of quotes and backslashes.
  std::string features = "[";
  for (int k = 0; k < 8; ++k) {
    features += std::string(k ? "," : "") + "\"" + long_text("Taped shoulders", 60) + "\"";
  }
  features += "]";
  // Fixed values stand between the numbered parameters, so the arguments follow the order ?1 to
  // ?27, not the column positions. A column added in the middle means renumbering or a new number
  // at the end. `artwork_none_confirmed` is 0 because the pack does have artwork placements.
  db.execute(
      "INSERT INTO tech_pack_version_details (version_id, design_intent, fit_intent, "
      "key_features_json, care_text_en, care_text_bn, care_symbols_json, shrinkage_max_pct, "
      "measurements_basis, fold_method, folded_dimensions, polybag_spec, hangtag_position, "
      "pcs_per_carton, carton_spec, net_weight_value, gross_weight_value, weight_unit, "
      "production_ratio_json, aql_level, aql_critical, aql_major, aql_minor, "
      "measurement_audit_min_pcs, deviation_rule, season_label, department, origin_country, "
      "fibre_content, main_label_spec, care_label_spec, hangtag_spec, carton_marks, "
      "barcode_spec, sampling_standard, inspection_level, sampling_type, notes_to_factory, "
      "artwork_none_confirmed) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, 5.5, ?7, ?8, ?9, ?10, ?11, 25, "
      "?12, 0.375, 0.425, 'kg', ?13, 'II', 0, 2.5, 4, 8, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21, "
      "?22, ?23, ?24, ?25, ?26, ?27, 0)",
      long_text("An everyday heavyweight tee with a relaxed, boxy drape.", 600),
      long_text("Relaxed fit with dropped shoulders.", 300), features,
      long_text("Machine wash cold, inside out, with like colours. Do not bleach.", 500),
      long_text("ঠান্ডা পানিতে ধুয়ে নিন", 200),
      "[\"wash 30\",\"no bleach\",\"tumble low\",\"iron low\",\"no dry clean\",\"dry flat\"]",
      long_text("Garment laid flat on a hard surface after one wash", 200),
      long_text("Fold in thirds with the print facing", 120), long_text("30 x 25 x 3 cm", 60),
      long_text("LDPE 50 micron with warning print", 120), long_text("left sleeve", 60),
      long_text("5-ply export carton", 120),
      "{\"XS\":1,\"S\":2,\"M\":3,\"L\":4,\"XL\":3,\"XXL\":2,\"3XL\":1,\"4XL\":1,\"5XL\":1,"
      "\"6XL\":1,\"7XL\":1,\"8XL\":1}",
      long_text("Reject above 2% deviation", 120), long_text("Autumn Winter 2027", 40),
      long_text("Menswear tops", 40), long_text("Bangladesh", 30),
      long_text("95% organic cotton 5% elastane", 120), long_text("Woven main label", 120),
      long_text("Printed satin care label", 120), long_text("Kraft hangtag", 120),
      long_text("PO / style / colour / size ratio", 160), long_text("EAN-13 per size", 120),
      long_text("ISO 2859-1", 60), long_text("General II", 40), long_text("single", 40),
      long_text("Match the approved PP sample; report any shade change before cutting.", 900));

  for (int q = 0; q < 20; ++q) {
    db.execute(
        "INSERT INTO tech_pack_qc_checkpoints (version_id, stage, checkpoint, critical, "
        "sort_order) VALUES (1, ?1, ?2, ?3, ?4)",
        long_text("inline", 20), long_text("Shoulder tape caught in the seam", 100), q % 2 == 0, q);
  }
  for (int t = 0; t < 12; ++t) {
    db.execute(
        "INSERT INTO tech_pack_lab_tests (version_id, test_name, method_standard, requirement, "
        "applies_to, sort_order, result_status, result_value) VALUES (1, ?1, ?2, ?3, ?4, ?5, "
        "'pass', ?6)",
        long_text("Colour fastness to washing", 50), long_text("ISO 105-C06", 30),
        long_text("Grade 4 or better", 60), long_text("body fabric", 30), t,
        long_text("Grade 4-5", 30));
  }
  for (int m = 0; m < 9; ++m) {
    db.execute(
        "INSERT INTO tech_pack_sample_schedule (version_id, milestone, planned_date, actual_date, "
        "status, note, sort_order, deliverables, owner) VALUES (1, ?1, '2027-02-01', "
        "'2027-02-03', 'done', ?2, ?3, ?4, ?5)",
        long_text("Proto sample", 50), long_text("Late by two days", 80), m,
        long_text("three pieces size M", 80), long_text("Merchandising team", 30));
  }
  // The creation time is given explicitly and is the same for all six rows, so the printed
  // approvals do not depend on the clock.
  for (int a = 0; a < 6; ++a) {
    db.execute(
        "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_role, "
        "actor_name_snapshot, created_at) VALUES (1, 'Issued for Proto', 'approved', 'CEO', ?1, "
        "'2027-02-01 08:00:00')",
        long_text("Rahim Uddin", 40));
  }
  // The rows are committed together, before any picture is written to disk.
  tx.commit();

  std::filesystem::create_directories(ws.dir() / "generations");
  // Names and formats must match the asset paths stored above, or an asset row would point at a
  // file that does not exist. The four JPEGs share one fixture picture, and the four PNGs are
  // generated.
  for (int i = 0; i < 8; ++i) {
    const bool jpeg = i % 2 == 0;
    pdf::test::write_file(
        ws.dir() / ("generations/long-" + std::to_string(i) + (jpeg ? ".jpg" : ".png")),
        jpeg ? pdf::test::fixture("photo_rgb.jpg") : small_png(900, 700));
  }
}

}  // namespace loomaris::testing
