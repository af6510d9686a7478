// The starter content of each garment class at a glance: how many rows every
// section starts with. A class word without tables of its own is a t-shirt,
// except that only the three knit words get the knit lab tests.
#include <gtest/gtest.h>

#include <string>

#include "lab/starter/bom.hpp"
#include "lab/starter/callouts.hpp"
#include "lab/starter/construction.hpp"
#include "lab/starter/poms.hpp"
#include "lab/starter/quality.hpp"
#include "lab/starter/schedule.hpp"
#include "lab/starter_support.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;

TEST(StarterTables, RowCountsPerGarmentClass) {
  struct Case {
    const char* garment_class;
    size_t poms, bom_lines, operations, qc_rows, milestones, callouts;
  } cases[] = {
      {"tshirt", 10, 9, 7, 16, 7, 7},    {"polo", 10, 9, 7, 16, 7, 6},
      {"shirt", 10, 10, 9, 14, 7, 9},    {"dress", 9, 9, 7, 14, 7, 5},
      {"skirt", 5, 11, 8, 14, 7, 6},     {"hoodie", 9, 9, 7, 16, 7, 6},
      {"shorts", 7, 11, 8, 14, 7, 6},    {"blazer", 9, 10, 7, 14, 7, 7},
      {"panjabi", 11, 10, 9, 14, 7, 10}, {"trousers", 9, 11, 8, 14, 7, 8},
      {"saree", 10, 9, 7, 14, 7, 7},     {"Tshirt", 10, 9, 7, 14, 7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garment_class);
    EXPECT_EQ(build_default_poms(c.garment_class).size(), c.poms);
    EXPECT_EQ(build_default_bom(c.garment_class, {}, {}, {}).size(), c.bom_lines);
    EXPECT_EQ(build_default_construction_ops(c.garment_class).size(), c.operations);
    auto plan = build_default_quality_plan(c.garment_class);
    EXPECT_EQ(plan.checkpoints.size() + plan.lab_tests.size(), c.qc_rows);
    EXPECT_EQ(build_default_sample_schedule().size(), c.milestones);
    EXPECT_EQ(build_default_callouts(c.garment_class, testing::stored_starter_ops(c.garment_class),
                                     testing::stored_starter_bom(c.garment_class))
                  .size(),
              c.callouts);
  }
}

}  // namespace
}  // namespace loomaris
