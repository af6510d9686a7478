// The readiness check as a table: a filled pack that raises nothing, and one
// change to it per case with the exact findings that change must bring, in
// order. Then the shared routine on plain lists, and the validate route.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/packs.hpp"
#include "lab/readiness.hpp"
#include "lab/working_version.hpp"

namespace loomaris {
namespace {

// Messages without slots.
const char* const kNoColourways =
    "No colourways yet — the cover page lists at least one colourway with its colour standard.";
// One POM that states its condition is enough to keep this quiet, even when the pack states none.
// A pack condition of blanks alone counts as not stated.
const char* const kConditionMissing =
    "Measurement condition is not stated — record whether values are flat/relaxed and before or "
    "after washing.";
// Raised once however many operations lack the class: in the table op 10 has an empty class and op
// 20 a NULL one, and a single finding is due. An operation that is not sewn, such as the added
// Press, does not raise it.
const char* const kIsoMissing =
    "Some sewn operations have no ISO stitch class — add it so the stitch is unambiguous across "
    "factories.";
// Checkpoints and lab tests stand in for each other here: the warning is due only when both tables
// hold nothing for the version.
const char* const kNoQc =
    "No QC checkpoints or lab tests yet — add inspection points and the lab-test matrix before "
    "bulk.";
// The route test puts this text unescaped into its expected JSON, so the wording must hold no
// double quote or backslash.
const char* const kNoSchedule =
    "No sample schedule yet — plan proto / fit / PP / TOP and ex-factory milestones.";
// The group name is matched without regard to case but with its blanks: 'Main Fabric' is a main
// fabric line, 'main fabric ' is not.
const char* const kNoMainFabric = "The BOM has no main fabric line yet.";
// The English text decides: a blank one raises this even beside a filled Bangla text, and so does
// a version with no details row at all.
const char* const kNoCare =
    "No care text selected yet — care comes from the approved library, never free-typed at "
    "export time.";
// Only NULL is unset; a critical AQL of 0 is a real figure. A version with no details row brings
// the care warning but not this one.
const char* const kAql =
    "AQL critical/major/minor are not all set — inspection cannot be executed from a single "
    "number.";
// One finding covers the whole BOM, with NULL and the empty string both counted as no mode. That
// differs from bom_line_incomplete, which comes once for each line it concerns.
const char* const kColourMode =
    "Some BOM lines have no colour mode — record matched-to-body, per-colourway, fixed shade or "
    "natural/clear per line.";
// Due when the version has no placement rows and its details do not confirm that there is none. A
// missing details row confirms nothing, so the warning stands then too.
const char* const kArtworkUndecided =
    "Artwork is undecided — add a placement or confirm there is none; blank does not mean none.";
// An empty size set brings this blocker alone: with no sizes to go through, POMs are reported
// neither for missing values nor for a base outside the set.
const char* const kSizeSetEmpty =
    "The pack has no size set yet — choose the sizes this style will be made in.";

// One issue of a report in flat form. Carrying the list as a field lets a single vector comparison
// check which list an issue is in, its order and its exact text.
struct Finding {
  char list;  // 'B' blockers, 'W' warnings
  std::string code;
  std::string section;
  std::string message;
  // Compares all four fields, so a changed word in a message fails a case just as a wrong code
  // does.
  friend bool operator==(const Finding&, const Finding&) = default;
};

// GoogleTest finds this through the argument's namespace when a comparison fails, so it has to
// stay in the same namespace as Finding. Without it a failure would show the raw bytes of the
// object instead of a line such as "W no_qc_plan [qc] No QC checkpoints…".
std::ostream& operator<<(std::ostream& os, const Finding& f) {
  return os << f.list << " " << f.code << " [" << f.section << "] " << f.message;
}

// One row of the table. Each row is run on a workspace of its own, so a change may delete or
// rewrite whole tables without touching the rows after it, and rows can be added or moved freely.
struct Case {
  const char* name;
  // May hold several statements parted by semicolons, or nothing. The slots are replaced as plain
  // text, which works unquoted because both ids are integers.
  const char* change;  // SQL; {v} is the working version's id, {p} the pack's
  // Blockers come before warnings, each in the order the report gives them. An empty list is a
  // claim too: the change must raise nothing.
  std::vector<Finding> findings;
};

// The filled pack: sizes XS, S, M with base S, POMs P0 (19.5, 20, 20.5) and
// P1, BOM lines B-0 (main fabric) and B-1, callouts C-0 and C-1.
const Case kCases[] = {
    {"the filled pack", "", {}},
    {"an empty size set, with POMs that have values",
     "UPDATE tech_packs SET size_set_json = '[]' WHERE id = {p}",
     {{'B', "size_set_empty", "poms", kSizeSetEmpty}}},
    {"a POM without values on three sizes",
     "DELETE FROM tech_pack_pom_values WHERE pom_id = (SELECT id FROM tech_pack_poms WHERE code = "
     "'P1' AND version_id = {v})",
     {{'B', "pom_missing_value", "poms", "POM P1 (Point 1) has no value for size XS."},
      {'B', "pom_missing_value", "poms", "POM P1 (Point 1) has no value for size S."},
      {'B', "pom_missing_value", "poms", "POM P1 (Point 1) has no value for size M."}}},
    {"a graded POM off its rule on one size (within 0.001 on another)",
     "UPDATE tech_packs SET size_set_json = '[\"S\",\"M\",\"L\",\"XL\"]', base_size = 'M' WHERE "
     "id = {p}; DELETE FROM tech_pack_pom_values; DELETE FROM tech_pack_poms WHERE code = 'P1'; "
     "UPDATE tech_pack_poms SET base_size = 'M', grade_value = 1.0, name = 'Chest' WHERE "
     "version_id = {v}; INSERT INTO tech_pack_pom_values (pom_id, "
     "size_label, value) SELECT id, 'S', 9 FROM tech_pack_poms UNION ALL SELECT id, 'M', 10 FROM "
     "tech_pack_poms UNION ALL SELECT id, 'L', 11.0005 FROM tech_pack_poms UNION ALL SELECT id, "
     "'XL', 13.5 FROM tech_pack_poms",
     {{'B', "pom_grade_deviation", "poms",
       "POM P0 (Chest) size XL is 13.5, but its grade rule gives 12 from the M base — fix the "
       "value or regrade."}}},
    // Nothing is compared with a base the pack is not made in, and each such
    // graded POM blocks: it names its base and the pack's sizes.
    {"graded POMs whose base size is not in the size set",
     "UPDATE tech_pack_poms SET base_size = 'XXL' WHERE version_id = {v}; INSERT INTO "
     "tech_pack_pom_values (pom_id, size_label, value) SELECT id, 'XXL', 99 FROM tech_pack_poms",
     {{'B', "pom_base_size_outside_size_set", "poms",
       "POM P0 (Point 0) is graded from base size XXL, which is not in the pack's size set (XS, "
       "S, M) — choose one of the pack's sizes as its base and regrade."},
      {'B', "pom_base_size_outside_size_set", "poms",
       "POM P1 (Point 1) is graded from base size XXL, which is not in the pack's size set (XS, "
       "S, M) — choose one of the pack's sizes as its base and regrade."}}},
    // A blank base is a missing base, said so.
    {"a graded POM with a blank base size",
     "UPDATE tech_pack_poms SET base_size = ' ' WHERE code = 'P0' AND version_id = {v}",
     {{'B', "pom_base_size_outside_size_set", "poms",
       "POM P0 (Point 0) has no base size, so it cannot be graded on the pack's size set (XS, S, "
       "M) — choose one of the pack's sizes as its base and regrade."}}},
    // A row in another unit than the pack's warns, naming it and its unit; a
    // blank unit is the pack's, and spellings of one unit agree.
    {"a cm pack with a row in inches and a row with no unit",
     "UPDATE tech_packs SET measurement_unit = 'cm' WHERE id = {p}; UPDATE tech_pack_poms SET "
     "unit = 'inches' WHERE code = 'P0'; UPDATE tech_pack_poms SET unit = '' WHERE code = 'P1'",
     {{'W', "pom_unit_differs", "poms",
       "POM P0 (Point 0) is measured in inches, but the pack's measurements are in cm — the "
       "document prints its values marked in inches; convert them or set its unit to cm."}}},
    {"an inch pack with rows in inch spellings",
     "UPDATE tech_pack_poms SET unit = 'inch' WHERE code = 'P0'; UPDATE tech_pack_poms SET "
     "unit = 'in' WHERE code = 'P1'",
     {}},
    {"a POM not graded may stand on any base size",
     "UPDATE tech_pack_poms SET base_size = 'XXL', graded = 0 WHERE code = 'P0' AND version_id = "
     "{v}; UPDATE tech_pack_pom_values SET value = 20 WHERE pom_id = (SELECT id FROM "
     "tech_pack_poms WHERE code = 'P0' AND version_id = {v})",
     {}},
    {"non-graded POMs take their smallest label as reference",
     "DELETE FROM tech_pack_pom_values; UPDATE tech_pack_poms SET graded = 0; UPDATE tech_packs "
     "SET size_set_json = '[\"S\",\"M\",\"L\"]' WHERE id = {p}; INSERT INTO tech_pack_pom_values "
     "(pom_id, size_label, value) SELECT id, 'L', CASE code WHEN 'P0' THEN 10 ELSE 10.0008 END "
     "FROM tech_pack_poms UNION ALL SELECT id, 'M', CASE code WHEN 'P0' THEN 10.0008 ELSE 10 END "
     "FROM tech_pack_poms UNION ALL SELECT id, 'S', 10.0016 FROM tech_pack_poms",
     {{'B', "pom_ungraded_unequal", "poms",
       "POM P0 (Point 0) is marked non-graded but its values differ across sizes."}}},
    {"a callout with neither an operation nor a BOM line",
     "UPDATE tech_pack_callouts SET construction_op_id = NULL WHERE version_id = {v}; DELETE "
     "FROM tech_pack_callout_bom_lines WHERE callout_id = (SELECT id FROM tech_pack_callouts "
     "WHERE callout_code = 'C-1')",
     {{'B', "callout_without_reference", "callouts",
       "Callout C-1 (Placket) does not reference a construction operation or a BOM line — a "
       "factory cannot act on it."}}},
    {"artwork placements: none in any case, an empty anchor, a trailing blank",
     "UPDATE tech_pack_artwork_placements SET placement_text = ' ', anchor_landmark = NULL, "
     "technique = 'None'; INSERT INTO tech_pack_artwork_placements (version_id, technique) VALUES "
     "({v}, 'NONE'), ({v}, 'none '); INSERT INTO tech_pack_artwork_placements (version_id, "
     "technique, anchor_landmark) VALUES ({v}, 'print', '')",
     {{'B', "artwork_unplaced", "artwork",
       "The none  artwork has no placement — anchor it to a landmark (HPS, CF, collar seam, hem) "
       "or mark the artwork as none."}}},
    {"no colourways at all",
     "UPDATE tech_pack_bom_lines SET colourway_id = NULL; DELETE FROM "
     "tech_pack_colourways",
     {{'W', "no_colourways", "colourways", kNoColourways}}},
    {"colourways: a blank standard, dips approved only on C, a capital Approved",
     "UPDATE tech_pack_colourways SET standard_code = ' ' WHERE name = 'Colour 0'; UPDATE "
     "tech_pack_colourways SET lab_dip_a_status = 'not_submitted', lab_dip_c_status = "
     "'approved' WHERE name = 'Colour 0'; UPDATE tech_pack_colourways SET lab_dip_a_status = "
     "'Approved', lab_dip_b_status = 'not_required ' WHERE name = 'Colour 1'",
     {{'W', "colourway_no_standard", "colourways",
       "Colourway Colour 0 has no colour standard code (e.g. Pantone TCX) — the shade is "
       "undefined until one is recorded."},
      {'W', "lab_dip_unapproved", "colourways",
       "Colourway Colour 1 has no approved lab dip yet — bulk fabric needs written lab-dip "
       "approval first."}}},
    {"no measurement condition on the pack or any POM",
     "UPDATE tech_packs SET measurement_condition = '  ' WHERE id = {p}; UPDATE tech_pack_poms "
     "SET measurement_condition = NULL",
     {{'W', "measurement_condition_missing", "poms", kConditionMissing}}},
    {"one POM condition is enough",
     "UPDATE tech_packs SET measurement_condition = NULL WHERE id "
     "= {p}; UPDATE tech_pack_poms SET measurement_condition = NULL WHERE code = 'P0'",
     {}},
    {"sewn operations without ISO class (an unsewn one is not looked at)",
     "UPDATE tech_pack_construction_ops SET iso_stitch_class = '' WHERE op_no = 10; UPDATE "
     "tech_pack_construction_ops SET iso_stitch_class = NULL WHERE op_no = 20; INSERT INTO "
     "tech_pack_construction_ops (version_id, op_no, operation) VALUES ({v}, 30, 'Press')",
     {{'W', "construction_iso_missing", "construction", kIsoMissing}}},
    {"lab tests alone are a QC plan", "DELETE FROM tech_pack_qc_checkpoints", {}},
    {"no QC plan and no schedule",
     "DELETE FROM tech_pack_qc_checkpoints; DELETE FROM tech_pack_lab_tests; DELETE FROM "
     "tech_pack_sample_schedule",
     {{'W', "no_qc_plan", "qc", kNoQc}, {'W', "no_sample_schedule", "schedule", kNoSchedule}}},
    {"main fabric in capitals counts, with a leading blank it does not",
     "UPDATE tech_pack_bom_lines SET group_name = ' main fabric' WHERE line_code = 'B-0'; "
     "UPDATE tech_pack_bom_lines SET group_name = 'Main Fabric' WHERE line_code = 'B-1'",
     {}},
    {"no main fabric, incomplete lines, a missing colour mode",
     "UPDATE tech_pack_bom_lines SET group_name = 'main fabric ' WHERE line_code = 'B-0'; "
     "UPDATE tech_pack_bom_lines SET supplier_name = '' , unit_cost_minor = NULL, colour_mode = "
     "NULL WHERE line_code = 'B-0'; UPDATE tech_pack_bom_lines SET supplier_name = NULL, "
     "colour_mode = '' WHERE line_code = 'B-1'",
     {{'W', "no_main_fabric", "bom", kNoMainFabric},
      {'W', "bom_line_incomplete", "bom",
       "BOM line B-0 (Poplin) is missing a supplier or a unit cost — costing will be "
       "incomplete."},
      {'W', "bom_line_incomplete", "bom",
       "BOM line B-1 (Poplin) is missing a supplier or a unit cost — costing will be "
       "incomplete."},
      {'W', "bom_colour_mode_missing", "bom", kColourMode}}},
    {"no details row, no artwork",
     "DELETE FROM tech_pack_version_details; DELETE FROM tech_pack_artwork_placements",
     {{'W', "no_care_text", "details", kNoCare},
      {'W', "artwork_unconfirmed", "artwork", kArtworkUndecided}}},
    {"no artwork but confirmed none",
     "DELETE FROM tech_pack_artwork_placements; UPDATE "
     "tech_pack_version_details SET artwork_none_confirmed = 1",
     {}},
    {"blank care text, an AQL missing (0 counts as set)",
     "UPDATE tech_pack_version_details SET care_text_en = ' ', care_text_bn = 'ঠান্ডা', "
     "aql_major = NULL, aql_critical = 0",
     {{'W', "no_care_text", "details", kNoCare}, {'W', "aql_not_set", "qc", kAql}}},
    {"a ratio of 12 against 30 pieces",
     "UPDATE tech_pack_version_details SET pcs_per_carton = 30, "
     "production_ratio_json = '{\"L\":4,\"M\":4,\"S\":2,\"XL\":2,\"note\":\"x\"}'",
     {{'W', "ratio_carton_mismatch", "details",
       "Production ratio sums to 12 but pcs per carton is 30 — check whether the ratio is per "
       "carton or per production lot."}}},
    {"a ratio of 12.9 truncates to 12, which divides 24",
     "UPDATE tech_pack_version_details SET production_ratio_json = '{\"M\":6.9,\"S\":6}'",
     {}},
    {"a ratio below 2 never warns, nor an array ratio",
     "UPDATE tech_pack_version_details SET pcs_per_carton = 7, production_ratio_json = "
     "'{\"M\":1.5}'",
     {}},
    {"a chart moved on since the version copied it",
     "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES (9, 'Men \"A\"', "
     "'[]', '[]', 3); UPDATE tech_pack_versions SET chart_id = 9, chart_version = 2 WHERE id = "
     "{v}",
     {{'W', "chart_stale", "poms",
       "Size chart \"Men \"A\"\" has moved to v3 since this pack copied v2 — the pack keeps its "
       "copied values; re-apply the chart only if the new measurements are wanted."}}},
    // The header edit can move the pack's chart link alone: the version's own
    // chart is the one it copied.
    {"the pack pointing at another chart does not hide the version's stale one",
     "INSERT INTO size_charts (id, name, sizes_json, poms_json, version) VALUES (9, 'Old', '[]', "
     "'[]', 5), (10, 'New', '[]', '[]', 1); UPDATE tech_pack_versions SET chart_id = 9, "
     "chart_version = 4 WHERE id = {v}; UPDATE tech_packs SET chart_id = 10 WHERE id = {p}",
     {{'W', "chart_stale", "poms",
       "Size chart \"Old\" has moved to v5 since this pack copied v4 — the pack keeps its copied "
       "values; re-apply the chart only if the new measurements are wanted."}}},
    {"equal chart versions, an archived chart, a chart that is gone",
     "INSERT INTO size_charts (id, name, sizes_json, poms_json, version, archived) VALUES (9, "
     "'A', '[]', '[]', 5, 1); UPDATE tech_pack_versions SET chart_id = 9, chart_version = 4 WHERE "
     "id = {v}",
     {}},
};

// Writes the ids into the text because the change is run as one script, with no parameters bound.
// With version 4 and pack 2, "WHERE version_id = {v}" becomes "WHERE version_id = 4".
std::string filled(const std::string& sql, int64_t pack, int64_t version) {
  std::string out = sql;
  for (auto [slot, value] : {std::pair{"{v}", version}, std::pair{"{p}", pack}}) {
    // The search starts again from the front after each replacement. It comes to an end because
    // the digits put in can never form a slot, which is also why the order of the two slots does
    // not matter.
    for (size_t at = out.find(slot); at != std::string::npos; at = out.find(slot)) {
      // 3 is the length of "{v}" and of "{p}"; a slot with a longer name needs its own length
      // here.
      out.replace(at, 3, std::to_string(value));
    }
  }
  return out;
}

// Joins the two lists of a report, blockers first, and keeps the order inside each. Expected lists
// have to be written in that same order, since they are compared element by element.
std::vector<Finding> findings_of(const lab::ValidationReport& report) {
  std::vector<Finding> out;
  for (const auto& i : report.blockers) out.push_back({'B', i.code, i.section, i.message});
  for (const auto& i : report.warnings) out.push_back({'W', i.code, i.section, i.message});
  return out;
}

TEST(Readiness, EachChangeBringsExactlyItsFindings) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TestWorkspace ws;
    // A reference, so that the setup, the change and the check all work on the one connection of
    // this workspace.
    auto& db = ws.core().db;
    int64_t pack = testing::insert_pack(db);
    // The version has to exist before the fill, which writes its sections under this id; the same
    // id then fills the {v} slots.
    int64_t version = lab::create_first_working_version(db, pack);
    testing::fill_version(db, pack, version);
    db.exec(filled(c.change, pack, version));
    // Loaded only after the change has run. The check is handed p and v as arguments, so loading
    // them earlier would give it the size set, unit or chart link from before the change.
    auto [p, v] = lab::load_pack_with_current_version(db, pack);
    auto report = lab::check_freeze_readiness(db, p, v);
    // Exact equality, so an extra finding fails as surely as a missing one. This relies on the
    // filled pack raising nothing by itself, which the first case of the table holds to.
    EXPECT_EQ(findings_of(report), c.findings);
    // Warnings do not hold back a freeze: the case without colourways must be ready with one
    // warning, the one with an empty size set must not be.
    EXPECT_EQ(report.ready, report.blockers.empty());
  }
}

// The pack is left unfilled, so every section is empty at once. This pins the order of the
// findings across sections, which the single changes of the table mostly cannot show.
TEST(Readiness, AnEmptyVersionWithoutSizes) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  // The last argument is the size set as JSON text, here a list with no sizes.
  int64_t pack = testing::insert_pack(db, 1, "[]");
  auto [p, v] = lab::load_pack_with_current_version(db, pack);
  // A graded POM with base M and no values. M is in no size set, yet only size_set_empty may
  // block: the checks of base and values have nothing to say without sizes.
  db.execute(
      "INSERT INTO tech_pack_poms (version_id, code, name, base_size, grade_value) VALUES (?1, "
      "'A', 'Chest', 'M', 1.0)",
      v.id);
  auto report = lab::check_freeze_readiness(db, p, v);
  const std::vector<Finding> expected = {
      {'B', "size_set_empty", "poms", kSizeSetEmpty},
      {'W', "no_colourways", "colourways", kNoColourways},
      {'W', "measurement_condition_missing", "poms", kConditionMissing},
      {'W', "no_qc_plan", "qc", kNoQc},
      {'W', "no_sample_schedule", "schedule", kNoSchedule},
      {'W', "no_main_fabric", "bom", kNoMainFabric},
      {'W', "no_care_text", "details", kNoCare},
      {'W', "artwork_unconfirmed", "artwork", kArtworkUndecided},
  };
  // The comparison also proves what stays silent: empty sections bring their one warning each,
  // with no finding about stitch classes, colour modes or AQL figures.
  EXPECT_EQ(findings_of(report), expected);
  // A single blocker is enough to make the pack not ready.
  EXPECT_FALSE(report.ready);
}

// Calls the shared routine on plain values, with no workspace, so that it can use numbers at the
// extremes.
TEST(Readiness, NumbersInMessagesAreShortestWithoutExponentOrPointZero) {
  lab::Pom pom;
  pom.code = "A";
  pom.name = "Hem";
  pom.base_size = "M";
  // A step of 0.1 has no exact binary form, so the computed sizes test that messages print 62.6
  // and not a long tail of digits.
  pom.grade_value = 0.1;
  // M at 62.5 is the base, and the three others are far off their rule on purpose. The smallest
  // and largest values are ones that a shortest-form formatter would otherwise print as 1e-06 and
  // 1e+20.
  pom.values = {{"L", 62.3}, {"M", 62.5}, {"S", 0.000001}, {"XL", 1e20}};
  // The order of this list sets the grade steps, counted from M: S is -1, L is +1 and XL is +2. It
  // also sets the order of the issues, S, L, XL, whatever the order of the values.
  const std::vector<std::string> sizes = {"S", "M", "L", "XL"};
  // The span makes a list of the one POM without copying it. The callout and artwork lists are
  // empty, so every issue that comes back is about the POM.
  auto issues = lab::check_pom_callout_artwork_issues(sizes, std::span(&pom, 1), {}, {});
  // Stops the test when the count is off, since the lines below index three issues. The base M
  // itself brings none.
  ASSERT_EQ(issues.size(), 3u);
  // One step down from the base: 62.5 - 0.1 gives 62.4.
  EXPECT_EQ(issues[0].message,
            "POM A (Hem) size S is 0.000001, but its grade rule gives 62.4 from the M base — fix "
            "the value or regrade.");
  // One step up gives 62.6; the stored 62.3 is 0.3 away, well beyond the 0.001 that is let pass.
  EXPECT_EQ(issues[1].message,
            "POM A (Hem) size L is 62.3, but its grade rule gives 62.6 from the M base — fix the "
            "value or regrade.");
  // Two steps up: 62.5 + 2 × 0.1 gives 62.7. The stored 1e20 is written out as a whole number,
  // without an exponent or a trailing ".0".
  EXPECT_EQ(issues[2].message,
            "POM A (Hem) size XL is 100000000000000000000, but its grade rule gives 62.7 from the "
            "M base — fix the value or regrade.");
}

TEST(Readiness, TheRouteAnswersTheReportAlone) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = testing::insert_pack(db);
  int64_t version = lab::create_first_working_version(db, pack);
  testing::fill_version(db, pack, version);
  // Leaves exactly one warning, so the expected body shows both an empty list and a filled one,
  // with ready still true.
  db.exec("DELETE FROM tech_pack_sample_schedule");
  auto reply = ws.call("GET", "/api/v1/tech-packs/" + std::to_string(pack) + "/validate");
  // Stops here on any other status, as comparing an error body with the report would only add
  // noise.
  ASSERT_EQ(reply.status, 200);
  // The whole body is compared, not just the report inside it, so a key added beside "validation"
  // or within it fails the test.
  EXPECT_EQ(
      reply.body,
      json::parse_strict(
          std::string(
              R"({"validation":{"blockers":[],"ready":true,"warnings":[{"code":"no_sample_schedule","message":")") +
          kNoSchedule + R"(","section":"schedule"}]}})"));
  // An id that is well formed but names no pack answers 404; one that is not a number, as below,
  // is refused with 400.
  EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/9/validate").status, 404);
  EXPECT_EQ(ws.call("GET", "/api/v1/tech-packs/x/validate").status, 400);
}

}  // namespace
}  // namespace loomaris
