// The calculation as a table: given a sheet's inputs and lines, every figure,
// with the rounding, the saturation of the conversions and the money bound.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "costing/calculation.hpp"
#include "costing/target_price.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using costing::CostLine;
using costing::CostSheet;
using std::nullopt;
using std::optional;

// The two ends of int64_t are where a conversion from double stops when the product is too large
// to hold.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// A line is computed only when it has both a consumption and a unit cost; otherwise the stored
// amount stands. The description "line" matters too, because the refusal messages below quote it.
CostLine priced(optional<double> consumption, double wastage, optional<int64_t> unit_cost,
                int64_t stored = 0) {
  CostLine l;
  l.description = "line";
  l.consumption = consumption;
  l.wastage_pct = wastage;
  l.unit_cost_minor = unit_cost;
  l.amount_minor = stored;
  return l;
}
CostLine fixed(int64_t amount) {
  return priced(nullopt, 0, nullopt, amount);
}

// The cases fill these by position, so the order of the fields is part of every table row: base,
// its volume, the user's volume, the factor, then the stored overhead. Fields left off the end
// stay empty, or 0 for the stored overhead.
struct Inputs {
  optional<int64_t> base_per_pc, base_volume, user_volume, price_factor;
  int64_t stored_overhead = 0;
};

// The sheet number 4 is the one the refusal messages name as "cost sheet 4".
CostSheet sheet_of(const Inputs& in) {
  CostSheet s;
  s.sheet_no = 4;
  s.overhead_base_per_pc_minor = in.base_per_pc;
  s.overhead_base_volume = in.base_volume;
  s.user_volume = in.user_volume;
  s.price_factor_bps = in.price_factor;
  s.overhead_per_pc_minor = in.stored_overhead;
  return s;
}

// The worked example runs: 1.25 x 1.04 x 350 = 455 and 1.6 x 1.03 x 120 = 197.76, so 198; with the
// fixed 500 the direct cost is 1153. The overhead is 1200 x 500 / 300 = 2000, the total 3153. A
// factor of 25000 basis points gives 7882.5, so 7883, and the margin is (7883 - 3153) / 7883, or
// 6000 basis points. The margin is a share of the price, not of the cost, which is why a price of
// 80 over a cost of 100 gives -2500.
TEST(CostCalculation, EveryFigureFromItsInputs) {
  struct Case {
    const char* name;
    Inputs inputs;
    std::vector<CostLine> lines;
    std::vector<int64_t> amounts;
    int64_t direct, overhead, total;
    optional<int64_t> suggested, margin;
  } cases[] = {
      {"the worked example",
       {1200, 500, 300, 25000},
       {priced(1.25, 4, 350), priced(1.6, 3, 120), fixed(500)},
       {455, 198, 500},
       1153,
       2000,
       3153,
       7883,
       6000},
      {"a half rounds away from zero", {}, {priced(0.5, 0, 5)}, {3}, 3, 0, 3, nullopt, nullopt},
      {"and so does a negative half", {}, {priced(0.5, 0, -5)}, {-3}, -3, 0, -3, nullopt, nullopt},
      {"a line without unit cost or consumption keeps its amount",
       {},
       {priced(2.0, 5, nullopt, 700), priced(nullopt, 5, 90, 40)},
       {700, 40},
       740,
       0,
       740,
       nullopt,
       nullopt},
      {"no lines: the overhead alone",
       {nullopt, nullopt, nullopt, nullopt, 250},
       {},
       {},
       0,
       250,
       250,
       nullopt,
       nullopt},
      {"a base without volumes is the overhead",
       {1200, nullopt, 300},
       {},
       {},
       0,
       1200,
       1200,
       nullopt,
       nullopt},
      {"a user volume of 0 keeps the base",
       {1200, 500, 0},
       {},
       {},
       0,
       1200,
       1200,
       nullopt,
       nullopt},
      {"the base replaces a stored overhead",
       {1200, 500, 1000, nullopt, 99},
       {},
       {},
       0,
       600,
       600,
       nullopt,
       nullopt},
      {"the spread overhead rounds: 100 x 1 / 3", {1, 100, 3}, {}, {}, 0, 33, 33, nullopt, nullopt},
      {"a total of 0 suggests 0 and has no margin",
       {nullopt, nullopt, nullopt, 25000},
       {},
       {},
       0,
       0,
       0,
       0,
       nullopt},
      {"a price below the total has a negative margin",
       {nullopt, nullopt, nullopt, 8000},
       {fixed(100)},
       {100},
       100,
       0,
       100,
       80,
       -2500},
      {"an infinite factor times no cost is NaN, which gives 0",
       {},
       {priced(1e308, 1e308, 0, 55)},
       {0},
       0,
       0,
       0,
       nullopt,
       nullopt},
  };
  // An empty optional must come back empty, not as 0: no factor means no suggested price, while a
  // factor on a total of 0 suggests 0 and leaves only the margin empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto f = costing::calculate_cost_figures(sheet_of(c.inputs), c.lines);
    EXPECT_EQ(f.line_amounts, c.amounts);
    EXPECT_EQ(f.direct_cost_minor, c.direct);
    EXPECT_EQ(f.overhead_per_pc_minor, c.overhead);
    EXPECT_EQ(f.total_cost_per_pc_minor, c.total);
    EXPECT_EQ(f.suggested_price_minor, c.suggested);
    EXPECT_EQ(f.margin_bps, c.margin);
  }
}

// Each row passes the checks on the figures before its own, so the figure named shows where the
// calculation stopped. Two lines of 600'000'000'000'000 are each within the bound, but their sum
// is not. The row with kMin shows that the bound holds for negative amounts as well.
TEST(CostCalculation, AFigureBeyondTheMoneyBoundRefusesTheCalculation) {
  const std::string beyond =
      " comes out beyond ±1000000000000000 minor units — check the quantities, prices, volumes "
      "and price factor behind it";
  struct Case {
    const char* name;
    Inputs inputs;
    std::vector<CostLine> lines;
    std::string figure;
  } cases[] = {
      {"a saturated line amount", {}, {priced(2.0, 0, kMax)}, "the amount of line \"line\""},
      {"a stored amount beyond the bound", {}, {fixed(kMin)}, "the amount of line \"line\""},
      {"a sum of lines within the bound",
       {},
       {fixed(600'000'000'000'000), fixed(600'000'000'000'000)},
       "the direct cost"},
      {"an overhead spread over few pieces", {kMax / 2, kMax / 2, 1}, {}, "the overhead per piece"},
      {"an overhead entered beyond the bound",
       {nullopt, nullopt, nullopt, nullopt, 2'000'000'000'000'000},
       {},
       "the overhead per piece"},
      {"cost and overhead together",
       {nullopt, nullopt, nullopt, nullopt, 600'000'000'000'000},
       {fixed(600'000'000'000'000)},
       "the total cost per piece"},
      {"a price factor that multiplies past it",
       {nullopt, nullopt, nullopt, kMax},
       {fixed(5)},
       "the suggested price"},
  };
  // The conversion saturates first; the bound then refuses what it gave.
  EXPECT_EQ(costing::priced_line_amount(priced(2.0, 0, kMax)), kMax);
  EXPECT_EQ(costing::priced_line_amount(priced(2.0, 0, kMin)), kMin);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The full text is compared, so the status, the sheet number, the figure and the closing
    // advice are all fixed by this test.
    EXPECT_EQ(testing::failure_text(
                  [&] { costing::calculate_cost_figures(sheet_of(c.inputs), c.lines); }),
              "400 validation: validation error: cost sheet 4: " + c.figure + beyond);
  }
  // At the bound itself everything passes.
  auto f = costing::calculate_cost_figures(sheet_of({}),
                                           std::vector<CostLine>{fixed(1'000'000'000'000'000)});
  // The bound is inclusive: a single line of exactly that size is also the direct cost and the
  // total, and none of the three is refused.
  EXPECT_EQ(f.total_cost_per_pc_minor, 1'000'000'000'000'000);
}

// Prices are multiplied by 100 and rounded, so 0.125 becomes 12.5 and then 13. Values too large
// for int64_t stop at its ends, NaN becomes 0 and a missing price stays missing.
TEST(CostCalculation, TargetPricesCrossAsMinorUnits) {
  struct Case {
    optional<double> price;
    optional<int64_t> minor;
  } cases[] = {
      {19.99, 1999},  // the product is a little below 1999 and rounds up
      {0.125, 13},    // half away from zero
      {12.5, 1250},  {-0.125, -13},  {nullopt, nullopt},
      {1e300, kMax}, {-1e300, kMin}, {std::nan(""), 0},
  };
  for (const auto& c : cases) {
    // The -1 only labels the row without a price in a failure message; it is not an input.
    SCOPED_TRACE(c.price ? *c.price : -1);
    EXPECT_EQ(costing::target_price_to_minor(c.price), c.minor);
  }
  EXPECT_EQ(costing::minor_to_target_price(150000), 1500.0);
  // Exact equality holds because 1999 divided by 100 rounds to the same double as the literal
  // 19.99.
  EXPECT_EQ(costing::minor_to_target_price(1999), 19.99);
}

}  // namespace
}  // namespace loomaris
