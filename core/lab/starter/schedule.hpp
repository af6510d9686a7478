// Starter sample schedule: the seven milestones from lab dips to ex-factory,
// each with what is to be delivered. What the seeding step inserts as they
// stand.
#pragma once

#include <vector>

#include "lab/section_records.hpp"

namespace loomaris::lab::starter {

// The milestones with sort orders 0 to 6, all "planned", with no dates, note
// or owner.
std::vector<ScheduleMilestoneInput> build_default_sample_schedule();

}  // namespace loomaris::lab::starter
