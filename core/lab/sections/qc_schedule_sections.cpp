/*
 * Replaces checkpoints, lab tests and schedule entries by deleting the version's rows and
 * inserting the sent ones. Each save loads the pack for edit and tests its whole input; then,
 * inside commit_section_change, it plans the ids, deletes and inserts, in that order. The plan has
 * to read the stored ids before the delete, because they are handed out again by position.
 * Checkpoints and lab tests share one save and one recorded count, but each has its own plan.
 */
#include "lab/sections/qc_schedule_sections.hpp"

#include <algorithm>
#include <string>

#include "base/core_error.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The status is tested before the name, so a test with a wrong status and a blank name is refused
// for its status, with the blank name in the message.
void check_lab_test(const LabTestInput& test) {
  if (std::find(std::begin(kLabTestResultStatuses), std::end(kLabTestResultStatuses),
                test.result_status) == std::end(kLabTestResultStatuses)) {
    throw CoreError::validation("lab test " + test.test_name + " result_status must be one of " +
                                join_words(kLabTestResultStatuses));
  }
  if (text::is_blank(test.test_name) || text::is_blank(test.requirement)) {
    throw CoreError::validation("every lab test needs a name and a requirement");
  }
}

}  // namespace

void save_qc_section(db::Connection& db, int64_t pack_id, const QcSectionInput& input) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  for (const auto& c : input.checkpoints) {
    if (text::is_blank(c.stage) || text::is_blank(c.checkpoint)) {
      throw CoreError::validation("every QC checkpoint needs a stage and a description");
    }
  }
  for (const auto& t : input.lab_tests) check_lab_test(t);

  const int64_t version = target.version.id;
  // One number is recorded for both lists: three checkpoints and two lab tests count as 5.
  const uint64_t count = input.checkpoints.size() + input.lab_tests.size();
  commit_section_change(db, target, {"qc", "QC and lab tests updated"}, count, [&] {
    // With checkpoints 11, 12 and 13 stored, two sent ones take the ids 11 and 12; if four are
    // sent, the fourth has no planned id and the database chooses one.
    RowPlan checkpoints = plan_by_position(db,
                                           "SELECT id FROM tech_pack_qc_checkpoints WHERE "
                                           "version_id = ?1 ORDER BY sort_order, id",
                                           version, input.checkpoints.size());
    RowPlan tests = plan_by_position(
        db, "SELECT id FROM tech_pack_lab_tests WHERE version_id = ?1 ORDER BY sort_order, id",
        version, input.lab_tests.size());
    // These are plain inserts, so a reused id would collide with its old row if that row were
    // still there. The plan's removed ids need no step of their own, as the delete takes all the
    // version's rows.
    db.execute("DELETE FROM tech_pack_qc_checkpoints WHERE version_id = ?1", version);
    db.execute("DELETE FROM tech_pack_lab_tests WHERE version_id = ?1", version);
    const std::string write_checkpoint =
        section_row_sql("tech_pack_qc_checkpoints", kListRowKeys, kQcColumns, RowWrite::Insert);
    // Rows with a reused id come first in the list, so they are back in the table before a new row
    // lets the database choose, and their ids cannot be picked for it.
    for (size_t i = 0; i < input.checkpoints.size(); ++i) {
      write_section_row<QcCheckpointTable>(db, write_checkpoint, checkpoints.ids[i], version,
                                           with_stored_sort_order(input.checkpoints[i], i));
    }
    const std::string write_test =
        section_row_sql("tech_pack_lab_tests", kListRowKeys, kLabTestColumns, RowWrite::Insert);
    for (size_t i = 0; i < input.lab_tests.size(); ++i) {
      write_section_row<LabTestTable>(db, write_test, tests.ids[i], version,
                                      with_stored_sort_order(input.lab_tests[i], i));
    }
  });
}

void save_sample_schedule_section(db::Connection& db, int64_t pack_id,
                                  const std::vector<ScheduleMilestoneInput>& entries) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  for (const auto& e : entries) {
    if (text::is_blank(e.milestone)) {
      throw CoreError::validation("every schedule entry needs a milestone name");
    }
  }

  const int64_t version = target.version.id;
  commit_section_change(db, target, {"schedule", "Sample schedule updated"}, entries.size(), [&] {
    // An id stays with the position, not with the milestone: swapping the first two entries leaves
    // their two ids in place and swaps the contents. Ordering by id after sort_order settles ties,
    // so the positions do not depend on how the database happens to return equal rows.
    RowPlan plan = plan_by_position(db,
                                    "SELECT id FROM tech_pack_sample_schedule WHERE version_id = "
                                    "?1 ORDER BY sort_order, id",
                                    version, entries.size());
    db.execute("DELETE FROM tech_pack_sample_schedule WHERE version_id = ?1", version);
    const std::string write = section_row_sql("tech_pack_sample_schedule", kListRowKeys,
                                              kScheduleColumns, RowWrite::Insert);
    for (size_t i = 0; i < entries.size(); ++i) {
      write_section_row<ScheduleMilestoneTable>(db, write, plan.ids[i], version,
                                                with_stored_sort_order(entries[i], i));
    }
  });
}

}  // namespace loomaris::lab
