// Starter quality plan: four QC checkpoints from inline to final inspection
// and the lab tests of the main fabric, two more for knitted classes. What the
// seeding step inserts as they stand.
#pragma once

#include <string_view>

#include "lab/section_records.hpp"

namespace loomaris::lab::starter {

// The checkpoints with sort orders 0 to 3, then ten lab tests with sort
// orders 0 to 9, and for "polo", "tshirt" and "hoodie" (exactly these words)
// the knit tests, spirality and bursting strength, as 10 and 11. Every lab
// test applies to "Main fabric, all colourways" and is "not_tested".
QcSectionInput build_default_quality_plan(std::string_view garment_class);

}  // namespace loomaris::lab::starter
