/*
 * Copies constant tables of inspection checkpoints and lab tests into one QcSectionInput,
 * checkpoints first, then the general tests, then the knit tests when the class calls for them.
 * The sort order is not stored in the tables: it is the length of the list at the moment a row is
 * appended, so moving a table row renumbers the rows after it. The two lists are counted
 * separately, both from 0.
 */
#include "lab/starter/quality.hpp"

namespace loomaris::lab::starter {

namespace {

struct CheckpointRow {
  const char* stage;
  const char* checkpoint;
  bool critical;
};

constexpr CheckpointRow kCheckpoints[] = {
    {"inline",
     "Inline inspection: measurements, stitch quality and shade against approved standard", false},
    {"mid-line", "Mid-line inspection: workmanship, labelling and packing preparation", false},
    {"final",
     "Final inspection: measurements within tolerance, defects, labels, ratio and carton marks",
     true},
    {"final", "Needle / metal detection where the market requires it", true},
};

// Where no standard's number can be named yet, method_standard holds what to
// confirm instead.
struct LabTestRow {
  const char* test_name;
  const char* method_standard;
  const char* requirement;
};

constexpr LabTestRow kLabTests[] = {
    {"Colourfastness to washing", "ISO 105-C06", "Confirm grade requirement before bulk"},
    {"Colourfastness to rubbing", "ISO 105-X12", "Confirm dry/wet grade requirement before bulk"},
    {"Colourfastness to perspiration", "ISO 105-E04", "Confirm grade requirement before bulk"},
    {"Colourfastness to light", "ISO 105-B02", "Confirm grade requirement before bulk"},
    {"Dimensional change (shrinkage)", "ISO 6330 / ISO 3759",
     "Confirm max shrinkage % before bulk"},
    {"Fibre content", "Confirm method for market", "Confirm declared composition tolerance"},
    {"pH value", "ISO 3071", "Confirm range for market before bulk"},
    {"Restricted substances", "Confirm buyer/market list", "Confirm against final market standard"},
    {"Pilling resistance", "ISO 12945", "Confirm grade requirement before bulk"},
    {"Seam strength / slippage", "Confirm method for fabric", "Confirm requirement before bulk"},
};

constexpr LabTestRow kKnitLabTests[] = {
    {"Spirality (knits)", "ISO 16322", "Confirm max spirality % before bulk"},
    {"Bursting strength (knits)", "ISO 13938", "Confirm requirement before bulk"},
};

// Compared byte for byte, so "Polo" or "t-shirt" gets no knit tests.
constexpr std::string_view kKnitClasses[] = {"polo", "tshirt", "hoodie"};

constexpr const char* kAppliesTo = "Main fabric, all colourways";

void add_lab_test(QcSectionInput& plan, const LabTestRow& row) {
  LabTestInput t;
  t.test_name = row.test_name;
  t.method_standard = row.method_standard;
  t.requirement = row.requirement;
  t.applies_to = kAppliesTo;
  // Read before the push below, so the first test gets 0; after the ten general tests the first
  // knit test gets 10.
  t.sort_order = static_cast<int64_t>(plan.lab_tests.size());
  t.result_status = "not_tested";
  plan.lab_tests.push_back(std::move(t));
}

}  // namespace

QcSectionInput build_default_quality_plan(std::string_view garment_class) {
  QcSectionInput plan;
  for (const auto& row : kCheckpoints) {
    // The braces fill the checkpoint by position, so this order must match its members; the size
    // is taken before the row goes in.
    plan.checkpoints.push_back(
        {row.stage, row.checkpoint, row.critical, static_cast<int64_t>(plan.checkpoints.size())});
  }
  for (const auto& row : kLabTests) add_lab_test(plan, row);
  // The loop does not stop at a match, so a word listed twice in kKnitClasses would add both knit
  // tests twice.
  for (auto knit : kKnitClasses) {
    if (garment_class != knit) continue;
    for (const auto& row : kKnitLabTests) add_lab_test(plan, row);
  }
  return plan;
}

}  // namespace loomaris::lab::starter
