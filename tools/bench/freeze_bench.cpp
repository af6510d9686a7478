// The freeze of a filled pack (40 POMs x 8 sizes, 30 BOM lines, every section
// holding rows) against its floor measured in the same run: the raw SQL that
// copies the same rows into a new version in one transaction, plus one SHA-256
// of the snapshot's bytes. The argument scales every row count (1 and 4).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "../../tests/lab/pack_builder.hpp"
#include "api/open_workspace.hpp"
#include "base/digest.hpp"
#include "lab/freeze.hpp"
#include "lab/snapshot.hpp"
#include "lab/working_version.hpp"

using namespace loomaris;

namespace {

// The first figure stays at 8 whatever the scale, while the other three grow with it: scale 1
// gives {8, 40, 30, 8} and scale 4 gives {8, 160, 120, 32}.
testing::PackShape shape_of(int64_t scale) {
  const int s = static_cast<int>(scale);
  return testing::PackShape{8, 40 * s, 30 * s, 8 * s};
}

// A fresh workspace holding one filled pack; answers the pack's id.
struct BenchPack {
  CoreState core;
  // Stays 0 until filled_pack has inserted the pack row.
  int64_t pack = 0;
};

// The name keeps each benchmark in a folder of its own. Whatever an earlier run left there is
// deleted before the workspace opens, so the fixed ids inserted below cannot collide with old
// rows.
BenchPack filled_pack(const std::string& name, int64_t scale) {
  auto dir = std::filesystem::temp_directory_path() / ("loomaris-bench-" + name);
  std::filesystem::remove_all(dir);
  BenchPack b{api::open_workspace(dir)};
  auto& db = b.core.db;
  // Parents go in before children: the style refers to season 1 and the pack to style 1. The ids
  // are written out so that the pack's id is known without a query.
  db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Bench'); INSERT INTO styles (id, season_id, "
      "code, name) VALUES (1, 1, 'LS-1', 'Linen shirt'); INSERT INTO tech_packs (id, style_id) "
      "VALUES (1, 1)");
  b.pack = 1;
  // The working version has to exist first, because fill_version hangs its rows on this id.
  int64_t version = lab::create_first_working_version(db, b.pack);
  testing::fill_version(db, b.pack, version, shape_of(scale));
  return b;
}

// Building the pack happens before the loop and is not timed. The iterations share one database,
// so each freeze starts from what the previous one left.
void BM_FreezePack(benchmark::State& state) {
  BenchPack b = filled_pack("freeze", state.range(0));
  size_t snapshot_bytes = 0;
  for (auto _ : state) {
    auto result = lab::freeze_tech_pack_version(b.core.db, b.pack, std::string("Bench"),
                                                std::nullopt, lab::FreezeReadiness::Required);
    benchmark::DoNotOptimize(result);
  }
  // SQLite's length() counts characters on text but bytes on a blob, so the cast gives the byte
  // size even when the snapshot holds non-ASCII text. The query runs once, after the timed loop.
  snapshot_bytes = static_cast<size_t>(b.core.db.query_int64(
      "SELECT length(CAST(snapshot_json AS BLOB)) FROM tech_pack_versions ORDER BY id LIMIT 1"));
  state.counters["snapshot_bytes"] = static_cast<double>(snapshot_bytes);
}
BENCHMARK(BM_FreezePack)->Arg(1)->Arg(4)->Iterations(30)->Unit(benchmark::kMillisecond);

// Plain copies of every child table, the links carried over by the codes the
// copies keep, then one hash of the stored snapshot.
const char* const kCopyTables[][2] = {
    {"tech_pack_colourways",
     "sort_order, name, standard_system, standard_code, hex, swatch_asset_id, swatch_ref, "
     "lab_dip_a_status, lab_dip_b_status, lab_dip_c_status, lab_dip_note, is_primary, "
     "shade_tolerance"},
    {"tech_pack_poms",
     "code, name, method, unit, base_size, tolerance_value, tolerance_unit, grade_value, "
     "grade_rule, graded, measurement_condition, diagram_view, diagram_x, diagram_y, diagram_x2, "
     "diagram_y2, diagram_label_side, sort_order, half_measure, pom_kind"},
    {"tech_pack_bom_lines",
     "line_code, group_name, component, specification, composition, gsm, colour, colourway_id, "
     "supplier_name, vendor_id, placement, consumption_per_pc, unit, wastage_pct, "
     "unit_cost_minor, currency, swatch_ref, approval_status, sort_order, colour_mode, "
     "fabric_construction, finish, gsm_tolerance, shrinkage_limit_pct, supplier_ref, "
     "dimension_spec"},
    {"tech_pack_construction_ops",
     "op_no, operation, stitch_type, spi, seam_allowance_value, seam_allowance_unit, "
     "thread_bom_line_id, machine, specification, critical, sort_order, iso_stitch_class, "
     "spi_tolerance, finished_dimension"},
    {"tech_pack_callouts",
     "callout_code, asset_id, view, feature, construction_op_id, x, y, sort_order, note"},
    {"tech_pack_artwork_placements",
     "technique, motif_name, motif_asset_id, width_value, height_value, size_unit, "
     "placement_text, anchor_landmark, distance_from_landmark, placement_tolerance, "
     "size_tolerance_pct, same_all_sizes, durability, stitch_count_est, backing, colour_count, "
     "colour_refs"},
    {"tech_pack_qc_checkpoints", "stage, checkpoint, critical, sort_order"},
    {"tech_pack_lab_tests",
     "test_name, method_standard, requirement, applies_to, sort_order, result_status, "
     "result_value"},
    {"tech_pack_sample_schedule",
     "milestone, planned_date, actual_date, status, note, sort_order, deliverables, owner"},
    {"tech_pack_assets", "asset_id, role, sort_order, caption"},
};

// Copies version `from` into a new version numbered `number`. The version row comes first because
// the child rows need its id, and the link tables come last because they look up the new child
// rows.
void raw_copy(db::Connection& db, int64_t from, int64_t number) {
  db::Transaction tx(db);
  // ?2 serves twice: number 2 gives version_no 2 and the label 'v2'.
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
      "lifecycle_status, source, size_set_json) SELECT tech_pack_id, ?2, 'v' || ?2, "
      "lifecycle_status, source, size_set_json FROM tech_pack_versions WHERE id = ?1",
      from, number);
  // Read at once, since the child inserts below change the connection's last rowid.
  const int64_t to = db.last_insert_rowid();
  // Table and column names cannot be bound as parameters, so they are joined into the SQL from the
  // constant list. The same column string serves both INSERT and SELECT, which keeps the two sides
  // aligned.
  for (const auto& [table, columns] : kCopyTables) {
    db.execute(std::string("INSERT INTO ") + table + " (version_id, " + columns + ") SELECT ?1, " +
                   columns + " FROM " + table + " WHERE version_id = ?2 ORDER BY id",
               to, from);
  }
  // Values hang on a POM, not on a version, so each old POM is matched to its copy by code. This
  // relies on codes being unique within a version: a code held by two POMs would multiply the
  // value rows.
  db.execute(
      "INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) SELECT n.id, "
      "v.size_label, v.value, v.display_value FROM tech_pack_pom_values v JOIN tech_pack_poms o "
      "ON o.id = v.pom_id JOIN tech_pack_poms n ON n.version_id = ?1 AND n.code = o.code WHERE "
      "o.version_id = ?2",
      to, from);
  // Both ends of the link need new ids: the callout is found by callout_code and the BOM line by
  // line_code, each within the new version.
  db.execute(
      "INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) SELECT nc.id, nb.id "
      "FROM tech_pack_callout_bom_lines l JOIN tech_pack_callouts oc ON oc.id = l.callout_id "
      "JOIN tech_pack_bom_lines ob ON ob.id = l.bom_line_id JOIN tech_pack_callouts nc ON "
      "nc.version_id = ?1 AND nc.callout_code = oc.callout_code JOIN tech_pack_bom_lines nb ON "
      "nb.version_id = ?1 AND nb.line_code = ob.line_code WHERE oc.version_id = ?2",
      to, from);
  db.execute(
      "INSERT INTO tech_pack_version_details (version_id, care_text_en, key_features_json, "
      "pcs_per_carton, production_ratio_json, aql_level, aql_critical, aql_major, aql_minor) "
      "SELECT ?1, care_text_en, key_features_json, pcs_per_carton, production_ratio_json, "
      "aql_level, aql_critical, aql_major, aql_minor FROM tech_pack_version_details WHERE "
      "version_id = ?2",
      to, from);
  tx.commit();
}

void BM_FreezeFloor(benchmark::State& state) {
  BenchPack b = filled_pack("floor", state.range(0));
  auto& db = b.core.db;
  // Writes the snapshot before it is read; the dereference below needs a non-null snapshot_json in
  // version 1.
  lab::refresh_version_snapshot(db, b.pack);
  const std::string snapshot =
      *db.query_opt_text("SELECT snapshot_json FROM tech_pack_versions WHERE id = 1");
  int64_t from = 1;
  int64_t number = 1;
  // Each pass copies the version the previous pass made: the first turns version 1 into number 2,
  // and the thirtieth writes number 31. Only one version's rows are copied per pass, so the rows
  // written stay constant while the tables grow. The MAX(id) lookup is timed too.
  for (auto _ : state) {
    raw_copy(db, from, ++number);
    from = db.query_int64("SELECT MAX(id) FROM tech_pack_versions");
    std::string seal = sha256_hex(snapshot);
    benchmark::DoNotOptimize(seal);
  }
  state.counters["snapshot_bytes"] = static_cast<double>(snapshot.size());
}
// Same arguments and iteration count as BM_FreezePack, so the two results can be set side by side
// at each scale.
BENCHMARK(BM_FreezeFloor)->Arg(1)->Arg(4)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace
