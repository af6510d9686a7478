// The quantity grid of a new order: a total spread by the production ratio
// (shares, remainders, zero rows), explicit rows and their refusals, and the
// rows an award order takes from its packet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "production/order_quantities.hpp"
#include "rfq/rfq_fixture.hpp"
#include "support/replies.hpp"

namespace loomaris::production {
namespace {

using testing::failure_text;
using testing::rows_text;
using testing::two_colourway_snapshot;

Json one_colourway_without_id() {
  Json snapshot = two_colourway_snapshot();
  snapshot.erase("colourways");
  return snapshot;
}

TEST(OrderQuantities, TotalSpreadByRatio) {
  Json ratio_doc = two_colourway_snapshot();
  ratio_doc["details"] = Json{{"production_ratio", Json{{"S", 1}, {"M", 1}}}};
  struct Case {
    const char* name;
    Json snapshot;
    int64_t total;
    std::string expected;
  };
  const Case cases[] = {
      {"even", two_colourway_snapshot(), 100,
       "5:S:2:10 5:M:3:15 5:L:3:15 5:XL:2:10 7:S:2:10 7:M:3:15 7:L:3:15 7:XL:2:10"},
      // 51 for the first colourway leaves one piece: M, the first of the largest ratios.
      {"remainder", two_colourway_snapshot(), 101,
       "5:S:2:10 5:M:3:16 5:L:3:15 5:XL:2:10 7:S:2:10 7:M:3:15 7:L:3:15 7:XL:2:10"},
      {"one piece", two_colourway_snapshot(), 1,
       "5:S:2:0 5:M:3:1 5:L:3:0 5:XL:2:0 7:S:2:0 7:M:3:0 7:L:3:0 7:XL:2:0"},
      {"zero", two_colourway_snapshot(), 0,
       "5:S:2:0 5:M:3:0 5:L:3:0 5:XL:2:0 7:S:2:0 7:M:3:0 7:L:3:0 7:XL:2:0"},
      {"no colourways", one_colourway_without_id(), 10, "-:S:2:2 -:M:3:3 -:L:3:3 -:XL:2:2"},
      // S and M from the document, L and XL from the defaults; L takes the remainder.
      {"ratio document", ratio_doc, 16,
       "5:S:1:1 5:M:1:1 5:L:3:4 5:XL:2:2 7:S:1:1 7:M:1:1 7:L:3:4 7:XL:2:2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(build_direct_order_quantities(c.snapshot, std::nullopt, c.total)),
              c.expected)
        << c.name;
  }
}

TEST(OrderQuantities, ExplicitRowsKeepTheirOrderAndFillRatios) {
  std::vector<rfq::QuantityInput> inputs = {
      {7, " XXL ", 0, 4},  // no ratio: the label as sent is no known size, so 1
      {5, "M", -2, 9},     // a ratio below 1 takes the production ratio of M
      {5, "S", 6, 0},
  };
  EXPECT_EQ(rows_text(build_direct_order_quantities(two_colourway_snapshot(), inputs, 99)),
            "7:XXL:1:4 5:M:3:9 5:S:6:0");
  // A size outside the pack's size set is accepted.
  std::vector<rfq::QuantityInput> outside = {{5, "4XL", std::nullopt, 3}};
  EXPECT_EQ(
      rows_text(build_direct_order_quantities(two_colourway_snapshot(), outside, std::nullopt)),
      "5:4XL:1:3");
}

TEST(OrderQuantities, Refusals) {
  using Inputs = std::vector<rfq::QuantityInput>;
  Json no_sizes = two_colourway_snapshot();
  no_sizes.erase("size_set");
  struct Case {
    Json snapshot;
    std::optional<Inputs> quantities;
    std::optional<int64_t> total;
    std::string expected;
  };
  const Case cases[] = {
      {two_colourway_snapshot(), Inputs{}, 100,
       "400 validation: validation error: the order needs at least one quantity row"},
      {two_colourway_snapshot(), std::nullopt, std::nullopt,
       "400 validation: validation error: a direct order needs quantity rows or a quantity total "
       "to spread by the production ratio"},
      {two_colourway_snapshot(), std::nullopt, -1,
       "400 validation: validation error: quantity_total cannot be negative"},
      {no_sizes, std::nullopt, -1,
       "400 validation: validation error: quantity_total cannot be negative"},
      {no_sizes, std::nullopt, 10,
       "400 validation: validation error: the frozen pack has no size set — quantities cannot be "
       "composed"},
      {two_colourway_snapshot(), Inputs{{5, "  ", std::nullopt, 1}}, std::nullopt,
       "400 validation: validation error: a quantity row needs a size label"},
      {two_colourway_snapshot(), Inputs{{5, " M", std::nullopt, -1}}, std::nullopt,
       "400 validation: validation error: the quantity for size M cannot be negative"},
      {two_colourway_snapshot(), Inputs{{std::nullopt, "M", std::nullopt, 1}}, std::nullopt,
       "400 validation: validation error: a quantity row names a colourway that is not in the "
       "frozen pack version"},
      {two_colourway_snapshot(), Inputs{{9, "M", std::nullopt, 1}}, std::nullopt,
       "400 validation: validation error: a quantity row names a colourway that is not in the "
       "frozen pack version"},
      {two_colourway_snapshot(), Inputs{{5, "M", std::nullopt, 1}, {5, " M ", std::nullopt, 2}},
       std::nullopt, "400 validation: validation error: duplicate quantity row for size M"},
      {one_colourway_without_id(),
       Inputs{{std::nullopt, "M", std::nullopt, 1}, {std::nullopt, "M", std::nullopt, 2}},
       std::nullopt, "400 validation: validation error: duplicate quantity row for size M"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        failure_text([&] { build_direct_order_quantities(c.snapshot, c.quantities, c.total); }),
        c.expected);
  }
}

TEST(OrderQuantities, AwardRowsFromThePacketGrid) {
  const std::vector<rfq::RfqQuantity> packet = {
      {1, 1, 5, "S", 2, 40}, {2, 1, 5, "M", std::nullopt, 60}, {3, 1, std::nullopt, "XL", 0, 7}};
  struct Case {
    const char* type;
    const char* kind;
    std::string expected;
  };
  const Case cases[] = {
      {"bulk", "bulk", "5:S:2:40 5:M:null:60 -:XL:0:7"},
      {"sample", "sample", "5:S:2:40 5:M:null:60 -:XL:0:7"},
      {"sample_and_bulk", "bulk", "5:S:2:40 5:M:null:60 -:XL:0:7"},
      // One ratio set: the row's ratio, else the production ratio of its size.
      {"sample_and_bulk", "sample", "5:S:2:2 5:M:null:3 -:XL:0:2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(build_rfq_order_quantities(packet, c.type, c.kind, Json(nullptr))),
              c.expected)
        << c.type << " " << c.kind;
  }
}

}  // namespace
}  // namespace loomaris::production
