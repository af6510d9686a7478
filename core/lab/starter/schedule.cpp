/*
 * Turns a constant table of milestones into schedule inputs, all starting as "planned". Table
 * order is schedule order, since a row's sort order comes from its place in the output.
 */
#include "lab/starter/schedule.hpp"

namespace loomaris::lab::starter {

namespace {

struct MilestoneRow {
  const char* milestone;
  const char* deliverables;
};

constexpr MilestoneRow kMilestones[] = {
    {"Lab dips / fabric", "Lab-dip options submitted; written approval before bulk fabric"},
    {"Proto sample", "Proto sample with measurement report and photos"},
    {"Fit sample", "Fit sample with measurement report; fit comments closed"},
    {"PP sample", "Pre-production sample; wash/shrinkage report; bulk approval gate"},
    {"TOP sample", "Top-of-production sample from bulk line"},
    {"Bulk start", "Bulk cutting/sewing start after PP approval"},
    {"Ex-factory", "Shipment-ready date; final inspection passed"},
};

}  // namespace

std::vector<ScheduleMilestoneInput> build_default_sample_schedule() {
  std::vector<ScheduleMilestoneInput> out;
  for (const auto& row : kMilestones) {
    ScheduleMilestoneInput m;
    m.milestone = row.milestone;
    m.status = "planned";
    // Taken before the push, so "Lab dips / fabric" gets 0 and "Ex-factory" 6; a row inserted
    // between them shifts the later ones.
    m.sort_order = static_cast<int64_t>(out.size());
    m.deliverables = row.deliverables;
    out.push_back(std::move(m));
  }
  return out;
}

}  // namespace loomaris::lab::starter
