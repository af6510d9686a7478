// The cost of a BOM line per garment and the rounding helper under it:
// halves away from zero, saturation at the 64-bit bounds, NaN as 0.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/checked_math.hpp"
#include "lab/lab_fixture.hpp"
#include "lab/version_rows.hpp"

namespace loomaris {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kInf = std::numeric_limits<double>::infinity();

TEST(CheckedMath, RoundsHalvesAwayFromZeroAndSaturates) {
  struct Case {
    double value;
    int64_t expected;
  } cases[] = {
      {0.5, 1},
      {-0.5, -1},
      {2.5, 3},
      {-2.5, -3},
      {2.4999999999999996, 2},
      {-0.0, 0},
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
      {9223372036854775808.0, kMax},                 // 2^63 itself no longer fits
      {-9223372036854775808.0, kMin},                // -2^63 does
      {-9223372036854777856.0, kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {kInf, kMax},
      {-kInf, kMin},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(round_to_i64_saturating(c.value), c.expected) << c.value;
  }
}

TEST(BomLineTotal, CostPerGarmentWithWastage) {
  struct Case {
    std::optional<double> consumption;
    double wastage_pct;
    std::optional<int64_t> unit_cost;
    std::optional<int64_t> expected;
  } cases[] = {
      {0.75, 3, 250, 193},  // 193.125
      {0.5, 0, 101, 51},    // 50.5 rounds away from zero
      {0.5, 0, -101, -51},
      {1.2, 5, 2500, 3150},
      {2, 0, 7, 14},  // no wastage: cost times consumption
      {std::nullopt, 3, 250, std::nullopt},
      {0.75, 3, std::nullopt, std::nullopt},
      {1e300, 0, kMax, kMax},
      {-1e300, 0, kMax, kMin},
      {kInf, 0, 0, 0},  // 0 times infinity is NaN
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lab::bom_line_total_minor(c.consumption, c.wastage_pct, c.unit_cost), c.expected);
  }
}

TEST(BomLineTotal, WorkedOutWhenTheLinesAreRead) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  int64_t pack = testing::insert_pack(db);
  int64_t version = testing::insert_version(db, pack, 1, false);
  // 9e999 is how SQLite stores an infinity.
  db.execute(
      "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
      "consumption_per_pc, wastage_pct, unit_cost_minor, sort_order) VALUES "
      "(?1, 'A', 'g', 'c', 0.75, 3, 250, 1), (?1, 'B', 'g', 'c', 9e999, 0, 10, 2), "
      "(?1, 'C', 'g', 'c', 9e999, 0, 0, 3), (?1, 'D', 'g', 'c', NULL, 0, 10, 4)",
      version);
  auto lines = lab::load_version_bom_lines(db, version);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].line_total_minor, 193);
  EXPECT_EQ(lines[1].line_total_minor, kMax);
  EXPECT_EQ(lines[2].line_total_minor, 0);
  EXPECT_EQ(lines[3].line_total_minor, std::nullopt);
}

}  // namespace
}  // namespace loomaris
