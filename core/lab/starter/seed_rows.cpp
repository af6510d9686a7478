/*
 * Writes starter rows straight into the section tables and answers how many it wrote or placed,
 * which the seeding step uses to decide whether the snapshot needs refreshing. The insert
 * functions build their rows first, then write them in one transaction, so a failure part way
 * leaves none behind. They do not test whether the section is empty or was edited: the caller does
 * that beforehand, with section_was_edited for the latter, and a second call would insert the rows
 * again.
 */
#include "lab/starter/seed_rows.hpp"

#include <string>

#include "json/stored_json.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "lab/starter/callouts.hpp"
#include "lab/starter/poms.hpp"
#include "lab/starter/quality.hpp"
#include "lab/starter/schedule.hpp"
#include "lab/version_rows.hpp"

namespace loomaris::lab {

// Looks through the whole pack's revisions, not one version's, so a section saved under an earlier
// version still counts as edited. The name must match the summary's "section" exactly.
bool section_was_edited(db::Connection& db, int64_t pack_id, std::string_view section) {
  const std::vector<std::string> summaries = db.query_rows(
      "SELECT field_summary_json FROM tech_pack_revisions WHERE tech_pack_id = ?1 AND "
      "event_type = 'content_changed' AND field_summary_json IS NOT NULL",
      [](const db::Statement& row) { return row.get_text(0); }, pack_id);
  for (const auto& text : summaries) {
    const Json summary = json::parse_text(text);
    // A summary that is JSON but not an object names no section, so it is passed over and the
    // search goes on.
    if (!summary.is_object()) continue;
    if (json::get_string(summary, "section") == section) return true;
  }
  return false;
}

uint64_t seed_default_callouts(db::Connection& db, int64_t version_id,
                               std::string_view garment_class) {
  return seed_default_callouts(db, version_id, garment_class,
                               load_version_construction_ops(db, version_id),
                               load_version_bom_lines(db, version_id));
}

// The lists should be the version's current rows, as the overload above loads them, because the
// callouts' bom_line_ids are stored as links just as they come.
uint64_t seed_default_callouts(db::Connection& db, int64_t version_id,
                               std::string_view garment_class,
                               const std::vector<ConstructionOp>& operations,
                               const std::vector<BomLine>& bom_lines) {
  std::vector<CalloutInput> callouts =
      starter::build_default_callouts(garment_class, operations, bom_lines);
  if (callouts.empty()) return 0;
  db::Transaction tx(db);
  const std::string write =
      section_row_sql("tech_pack_callouts", kListRowKeys, kCalloutColumns, RowWrite::Insert);
  for (const auto& c : callouts) {
    write_section_row<CalloutTable>(db, write, std::nullopt, version_id, c);
    // Read before the link rows go in, since their inserts can change the last rowid; all links of
    // this callout share it.
    const int64_t callout = db.last_insert_rowid();
    for (int64_t line : c.bom_line_ids) {
      db.execute(
          "INSERT INTO tech_pack_callout_bom_lines (callout_id, bom_line_id) VALUES (?1, ?2)",
          callout, line);
    }
  }
  tx.commit();
  // Counts callouts alone, without their BOM links.
  return callouts.size();
}

// Answers checkpoints and tests together: 4 + 10 = 14 for most classes, 4 + 12 = 16 for "hoodie".
uint64_t seed_default_qc_and_lab_tests(db::Connection& db, int64_t version_id,
                                       std::string_view garment_class) {
  const QcSectionInput plan = starter::build_default_quality_plan(garment_class);
  db::Transaction tx(db);
  const std::string write_checkpoint =
      section_row_sql("tech_pack_qc_checkpoints", kListRowKeys, kQcColumns, RowWrite::Insert);
  for (const auto& c : plan.checkpoints) {
    write_section_row<QcCheckpointTable>(db, write_checkpoint, std::nullopt, version_id, c);
  }
  const std::string write_test =
      section_row_sql("tech_pack_lab_tests", kListRowKeys, kLabTestColumns, RowWrite::Insert);
  for (const auto& t : plan.lab_tests) {
    write_section_row<LabTestTable>(db, write_test, std::nullopt, version_id, t);
  }
  tx.commit();
  return plan.checkpoints.size() + plan.lab_tests.size();
}

uint64_t seed_default_sample_schedule(db::Connection& db, int64_t version_id) {
  const std::vector<ScheduleMilestoneInput> milestones = starter::build_default_sample_schedule();
  db::Transaction tx(db);
  const std::string write = section_row_sql("tech_pack_sample_schedule", kListRowKeys,
                                            kScheduleColumns, RowWrite::Insert);
  for (const auto& m : milestones) {
    write_section_row<ScheduleMilestoneTable>(db, write, std::nullopt, version_id, m);
  }
  tx.commit();
  return milestones.size();
}

uint64_t place_pom_diagram_positions(db::Connection& db, int64_t version_id,
                                     std::string_view garment_class) {
  return place_pom_diagram_positions(db, load_version_poms(db, version_id), garment_class);
}

// Opens no transaction of its own, so the updates stand or fall together only inside the caller's.
// POMs that already have a position yield no placement, so a repeated run leaves them alone.
uint64_t place_pom_diagram_positions(db::Connection& db, const std::vector<Pom>& poms,
                                     std::string_view garment_class) {
  const auto placements = starter::pom_diagram_placements(garment_class, poms);
  for (const auto& p : placements) {
    db.execute(
        "UPDATE tech_pack_poms SET diagram_view = ?1, diagram_x = ?2, diagram_y = ?3, "
        "diagram_x2 = ?4, diagram_y2 = ?5, diagram_label_side = ?6 WHERE id = ?7",
        p.anchor.view, p.anchor.x, p.anchor.y, p.anchor.x2, p.anchor.y2, p.anchor.label_side,
        p.pom_id);
  }
  return placements.size();
}

}  // namespace loomaris::lab
