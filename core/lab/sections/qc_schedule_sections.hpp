// The quality plan (QC checkpoints and lab tests) and the sample schedule of
// a pack's working version. Nothing points at these rows and they carry no
// code: a save pairs its rows with the stored ones by position.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "db/sqlite.hpp"
#include "lab/section_records.hpp"

namespace loomaris::lab {

// The result statuses of a lab test, in the order the refusal lists them.
inline constexpr std::string_view kLabTestResultStatuses[] = {"not_tested", "pass", "fail",
                                                              "not_required"};

// Replaces the working version's checkpoints and lab tests. Tests, every
// checkpoint before any lab test, in list order: a blank stage or checkpoint
// ("every QC checkpoint needs a stage and a description"); per lab test, a
// result_status outside its list, exact ("lab test {test_name} result_status
// must be one of {}"), then a blank test_name or requirement ("every lab test
// needs a name and a requirement"). Records "qc", "QC and lab tests updated",
// checkpoints plus lab tests.
void save_qc_section(db::Connection& db, int64_t pack_id, const QcSectionInput& input);

// Replaces the working version's sample schedule; dates and status are free
// text. Test: a blank milestone ("every schedule entry needs a milestone
// name"). Records "schedule", "Sample schedule updated", the number saved.
void save_sample_schedule_section(db::Connection& db, int64_t pack_id,
                                  const std::vector<ScheduleMilestoneInput>& entries);

}  // namespace loomaris::lab
