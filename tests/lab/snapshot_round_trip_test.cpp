// The snapshot document the builder writes reads back: into views equal to
// the rows it was written from, and into frozen records that write the same
// bytes again. The rows are the full fixture of the row writers
// (every field set in one record of each kind, every optional NULL in the
// other), so every key the writers write is read by its reader.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/frozen_readers.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "lab/version_details.hpp"
#include "lab/version_rows.hpp"
#include "lab/views/snapshot_view.hpp"
#include "seasons/styles.hpp"
#include "support/snapshot_fixture.hpp"

namespace loomaris {
namespace {

using testing::written;

using testing::VersionRows;

// What each view must hold of the row it was written from.
lab::ColourwayView view_of(const lab::Colourway& r) {
  // The braces fill the view by position, so the order here must follow the order in which the
  // view declares its fields. Two neighbours of the same type can trade places and still compile;
  // the mistake shows only as an unequal view, and only if their values differ in the fixture.
  return {r.name,         r.standard_system,  r.standard_code,    r.hex,
          r.swatch_ref,   r.lab_dip_a_status, r.lab_dip_b_status, r.lab_dip_c_status,
          r.lab_dip_note, r.is_primary,       r.shade_tolerance};
}

// Holds the 20 values that a pom's array form may carry. The two maps, values and display_values,
// stand last and are taken over whole.
lab::PomView view_of(const lab::Pom& r) {
  return {r.code,           r.name,
          r.method,         r.unit,
          r.base_size,      r.tolerance_value,
          r.tolerance_unit, r.grade_value,
          r.graded,         r.measurement_condition,
          r.half_measure,   r.pom_kind,
          r.diagram_view,   r.diagram_x,
          r.diagram_y,      r.diagram_x2,
          r.diagram_y2,     r.diagram_label_side,
          r.values,         r.display_values};
}

lab::BomView view_of(const lab::BomLine& r) {
  return {r.id,
          r.line_code,
          r.group_name,
          r.component,
          r.detail,
          r.composition,
          r.gsm,
          r.colour,
          r.supplier_name,
          r.placement,
          r.consumption_per_pc,
          r.unit,
          r.wastage_pct,
          r.unit_cost_minor,
          r.currency,
          r.line_total_minor,
          r.colour_mode,
          r.fabric_construction,
          r.finish,
          r.gsm_tolerance,
          r.shrinkage_limit_pct,
          r.supplier_ref,
          r.dimension_spec};
}

// Row columns that the view has no field for are left out here, just as the reader skips their
// keys in the document.
lab::OpView view_of(const lab::ConstructionOp& r) {
  return {r.id,
          r.op_no,
          r.operation,
          r.stitch_type,
          r.spi,
          r.seam_allowance_value,
          r.seam_allowance_unit,
          r.machine,
          r.detail,
          r.critical,
          r.iso_stitch_class,
          r.spi_tolerance,
          r.finished_dimension};
}

// The links to an operation and to bom lines stay plain ids. Nothing is looked up, so the expected
// view depends on the row alone.
lab::CalloutView view_of(const lab::Callout& r) {
  return {r.callout_code,       r.asset_id, r.view, r.feature,
          r.construction_op_id, r.x,        r.y,    r.bom_line_ids};
}

lab::ArtworkView view_of(const lab::ArtworkPlacement& r) {
  return {r.technique,
          r.motif_name,
          r.width_value,
          r.height_value,
          r.size_unit,
          r.placement_text,
          r.anchor_landmark,
          r.distance_from_landmark,
          r.placement_tolerance,
          r.size_tolerance_pct,
          r.durability,
          r.stitch_count_est,
          r.backing,
          r.colour_count,
          r.colour_refs};
}

lab::QcView view_of(const lab::QcCheckpoint& r) {
  return {r.stage, r.checkpoint, r.critical};
}

lab::LabTestView view_of(const lab::LabTest& r) {
  return {r.test_name,  r.method_standard, r.requirement,
          r.applies_to, r.result_status,   r.result_value};
}

lab::ApprovalView view_of(const lab::TechPackSignOff& r) {
  return {r.stage, r.decision, r.actor_role, r.actor_name_snapshot, r.created_at};
}

lab::ScheduleView view_of(const lab::ScheduleMilestone& r) {
  return {r.milestone, r.planned_date, r.actual_date, r.status, r.note, r.deliverables, r.owner};
}

lab::AssetView view_of(const lab::TechPackAssetLink& r) {
  return {r.asset_id, r.role, r.caption, r.original_name};
}

// The longest of these lists, with 38 values read pair by pair, left then right. A new field of
// the view has to be added here at the same position, or every value after it shifts by one.
lab::DetailsView view_of(const lab::VersionDetails& r) {
  return {r.design_intent,      r.fit_intent,
          r.key_features,       r.care_text_en,
          r.care_symbols,       r.shrinkage_max_pct,
          r.measurements_basis, r.fold_method,
          r.folded_dimensions,  r.polybag_spec,
          r.hangtag_position,   r.pcs_per_carton,
          r.carton_spec,        r.net_weight_value,
          r.gross_weight_value, r.weight_unit,
          r.production_ratio,   r.aql_level,
          r.aql_critical,       r.aql_major,
          r.aql_minor,          r.artwork_none_confirmed,
          r.season_label,       r.department,
          r.origin_country,     r.fibre_content,
          r.main_label_spec,    r.care_label_spec,
          r.hangtag_spec,       r.carton_marks,
          r.barcode_spec,       r.sampling_standard,
          r.inspection_level,   r.sampling_type,
          r.notes_to_factory,   r.care_text_bn,
          r.deviation_rule,     r.measurement_audit_min_pcs};
}

// The view_of overloads stand above this template because they live outside the lab namespace:
// argument-dependent lookup on a lab row would not find one declared further down.
template <typename Row>
auto views_of(const std::vector<Row>& rows) {
  // The call inside decltype is never evaluated, so taking front() of an empty list is harmless
  // here and an empty list of rows gives an empty list of views.
  std::vector<decltype(view_of(rows.front()))> out;
  for (const auto& row : rows) out.push_back(view_of(row));
  return out;
}

// Each test gets a new workspace, and with it two accounts of the same data: rows as loaded from
// the tables, and document as parsed from the snapshot text. The tests compare what the readers
// make of the second with the first.
class SnapshotRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture has to be stored first, since both the rows and the snapshot are taken from this
    // database.
    testing::insert_full_fixture(db());
    rows = testing::load_version_rows(db(), testing::kFixturePack, testing::kFixtureVersion);
    document = json::parse_strict(testing::full_fixture_snapshot(db()).text);
  }
  db::Connection& db() { return ws.core().db; }

  testing::TestWorkspace ws;
  VersionRows rows;
  Json document;
};

// Guards the other tests: two empty lists would compare equal and prove nothing. Each list needs
// both of its records, the full one and the one with its optionals NULL.
TEST_F(SnapshotRoundTrip, TheFixtureFillsEveryList) {
  for (size_t count :
       {rows.colourways.size(), rows.poms.size(), rows.bom.size(), rows.construction.size(),
        rows.callouts.size(), rows.artwork.size(), rows.qc_checkpoints.size(),
        rows.lab_tests.size(), rows.approvals.size(), rows.schedule.size(), rows.assets.size()}) {
    EXPECT_EQ(count, 2u);
  }
  ASSERT_TRUE(rows.details && rows.style);
  // The 27 keys are the 23 that the view reads plus format, provenance, version_no and
  // legacy_pack, which it skips. A key added to the builder fails here first.
  EXPECT_EQ(document.size(), 27u);
}

// The expected view is put together from the rows without using the document. Among the values
// checked at the end is 9007199254740993, which is 2^53 + 1: a reader that passed it through a
// double would return 9007199254740992.
TEST_F(SnapshotRoundTrip, ReadsBackIntoEqualViews) {
  lab::SnapshotView expected;
  expected.version_label = rows.version.version_label;
  expected.garment_class = "panjabi";
  // Comes from the pack, because the document's lifecycle_status carries the pack's status and not
  // the version's own column.
  expected.lifecycle_status = rows.pack.status;
  expected.source = rows.pack.source;
  const auto& style = *rows.style;
  expected.style = lab::StyleView{style.code,           style.name,      style.target_price,
                                  style.moq_per_colour, style.lead_days, style.status};
  expected.base_size = rows.pack.base_size;
  expected.size_set = rows.pack.size_set;
  expected.measurement_unit = rows.pack.measurement_unit;
  expected.measurement_condition = rows.pack.measurement_condition;
  expected.compliance_mode = rows.pack.compliance_mode;
  // The document's chart also has an id; the view keeps the name and version only.
  expected.chart = lab::ChartView{rows.version.chart_name, rows.version.chart_version};
  expected.colourways = views_of(rows.colourways);
  expected.poms = views_of(rows.poms);
  expected.bom = views_of(rows.bom);
  expected.construction = views_of(rows.construction);
  expected.callouts = views_of(rows.callouts);
  expected.artwork = views_of(rows.artwork);
  expected.details = view_of(*rows.details);
  expected.qc_checkpoints = views_of(rows.qc_checkpoints);
  expected.lab_tests = views_of(rows.lab_tests);
  expected.approvals = views_of(rows.approvals);
  expected.schedule = views_of(rows.schedule);
  expected.assets = views_of(rows.assets);

  auto view = lab::deserialize_snapshot_view(document);
  // Part by part first, so that a failure names the part.
  EXPECT_TRUE(view.style == expected.style);
  EXPECT_TRUE(view.chart == expected.chart);
  EXPECT_TRUE(view.colourways == expected.colourways);
  EXPECT_TRUE(view.poms == expected.poms);
  EXPECT_TRUE(view.bom == expected.bom);
  EXPECT_TRUE(view.construction == expected.construction);
  EXPECT_TRUE(view.callouts == expected.callouts);
  EXPECT_TRUE(view.artwork == expected.artwork);
  EXPECT_TRUE(view.details == expected.details);
  EXPECT_TRUE(view.qc_checkpoints == expected.qc_checkpoints);
  EXPECT_TRUE(view.lab_tests == expected.lab_tests);
  EXPECT_TRUE(view.approvals == expected.approvals);
  EXPECT_TRUE(view.schedule == expected.schedule);
  EXPECT_TRUE(view.assets == expected.assets);
  // Also covers the fields without a check of their own above, such as version_label, size_set and
  // compliance_mode.
  EXPECT_TRUE(view == expected);

  // The fixture's awkward values come through as they were stored.
  EXPECT_EQ(view.bom.at(1).unit_cost_minor, 9007199254740993);
  EXPECT_EQ(view.poms.at(0).display_values.at("M"), "22 ½");
  // The ratio is kept as free JSON, so an array, an integer and a fraction can stand side by side
  // and are compared as parsed values.
  EXPECT_EQ(view.details->production_ratio, json::parse_strict(R"({"L":[1,"x"],"M":2,"S":1.5})"));
}

// The frozen records read from the document write the document's bytes again.
TEST_F(SnapshotRoundTrip, FrozenRecordsWriteTheSameBytes) {
  // Comparing written bytes reaches each key the writer puts out, including those a view has no
  // field for. A value the frozen reader drops or changes shows as different text.
  EXPECT_EQ(written([&](auto& out) { lab::poms_to_json(out, lab::read_frozen_poms(document)); }),
            written([&](auto& out) { lab::poms_to_json(out, rows.poms); }));
  EXPECT_EQ(
      written([&](auto& out) { lab::bom_lines_to_json(out, lab::read_frozen_bom(document)); }),
      written([&](auto& out) { lab::bom_lines_to_json(out, rows.bom); }));
  EXPECT_EQ(
      written([&](auto& out) { lab::callouts_to_json(out, lab::read_frozen_callouts(document)); }),
      written([&](auto& out) { lab::callouts_to_json(out, rows.callouts); }));
  EXPECT_EQ(written([&](auto& out) {
              lab::artwork_placements_to_json(out, lab::read_frozen_artwork(document));
            }),
            written([&](auto& out) { lab::artwork_placements_to_json(out, rows.artwork); }));
}

}  // namespace
}  // namespace loomaris
