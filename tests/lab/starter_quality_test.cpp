// Starter quality plan and sample schedule: the checkpoints, the lab tests
// with the knit tests for knitted classes only, the seven milestones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/starter/quality.hpp"
#include "lab/starter/schedule.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;

TEST(StarterQuality, CheckpointsFromInlineToFinal) {
  auto plan = build_default_quality_plan("shirt");
  // Stops the test on a wrong count, so the fixed index 3 below stays in range.
  ASSERT_EQ(plan.checkpoints.size(), 4u);
  std::vector<std::string> stages;
  std::vector<bool> critical;
  for (size_t i = 0; i < plan.checkpoints.size(); ++i) {
    // The stored order must equal the place in the list, starting at 0 with no gaps.
    EXPECT_EQ(plan.checkpoints[i].sort_order, static_cast<int64_t>(i));
    stages.push_back(plan.checkpoints[i].stage);
    critical.push_back(plan.checkpoints[i].critical);
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"inline", "mid-line", "final", "final"}));
  // Critical goes with the stage here: both final checkpoints have it, the earlier two do not.
  EXPECT_EQ(critical, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(plan.checkpoints[3].checkpoint,
            "Needle / metal detection where the market requires it");
}

TEST(StarterQuality, KnitTestsOnlyForKnitClasses) {
  struct Case {
    const char* garment_class;
    // Ten shared tests plus two for knits. Class words match exactly, so "Polo" and "tshirt " with
    // a trailing space get only the ten.
    size_t lab_tests;
  } cases[] = {
      {"tshirt", 12}, {"polo", 12},  {"hoodie", 12}, {"shirt", 10},
      {"dress", 10},  {"saree", 10}, {"Polo", 10},   {"tshirt ", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garment_class);
    auto plan = build_default_quality_plan(c.garment_class);
    ASSERT_EQ(plan.lab_tests.size(), c.lab_tests);
    // Index 9 is the last shared test. The knit tests follow at 10 and 11, so the shared rows keep
    // the same sort_order in every class.
    EXPECT_EQ(plan.lab_tests[9].test_name, "Seam strength / slippage");
    for (size_t i = 0; i < plan.lab_tests.size(); ++i) {
      const auto& t = plan.lab_tests[i];
      EXPECT_EQ(t.sort_order, static_cast<int64_t>(i));
      EXPECT_EQ(t.applies_to, "Main fabric, all colourways");
      EXPECT_EQ(t.result_status, "not_tested");
      // A starter row records no result yet: the status says "not_tested" and the value is absent,
      // not empty.
      EXPECT_FALSE(t.result_value);
      // Must be present on every row, even where it holds an instruction in place of a standard.
      EXPECT_TRUE(t.method_standard);
    }
  }
  auto knit = build_default_quality_plan("hoodie");
  EXPECT_EQ(knit.lab_tests[10].test_name, "Spirality (knits)");
  EXPECT_EQ(knit.lab_tests[10].method_standard, "ISO 16322");
  EXPECT_EQ(knit.lab_tests[11].test_name, "Bursting strength (knits)");
  // Where no standard can be named the column holds what to confirm.
  EXPECT_EQ(knit.lab_tests[7].method_standard, "Confirm buyer/market list");
}

TEST(StarterSchedule, SevenPlannedMilestones) {
  // The schedule takes no garment class, so every class starts with the same seven milestones.
  auto milestones = build_default_sample_schedule();
  ASSERT_EQ(milestones.size(), 7u);
  EXPECT_EQ(milestones.front().milestone, "Lab dips / fabric");
  EXPECT_EQ(milestones.back().milestone, "Ex-factory");
  EXPECT_EQ(milestones[3].deliverables,
            "Pre-production sample; wash/shrinkage report; bulk approval gate");
  for (size_t i = 0; i < milestones.size(); ++i) {
    const auto& m = milestones[i];
    SCOPED_TRACE(m.milestone);
    EXPECT_EQ(m.sort_order, static_cast<int64_t>(i));
    EXPECT_EQ(m.status, "planned");
    // Dates, note and owner are left for the user to fill; a default in one of them would look
    // like a real plan.
    EXPECT_FALSE(m.planned_date || m.actual_date || m.note || m.owner);
    EXPECT_TRUE(m.deliverables);
  }
}

}  // namespace
}  // namespace loomaris
