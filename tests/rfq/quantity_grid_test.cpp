// The quantity grid: the default split, the check of given rows, the request
// reader and the canonical order.
#include <gtest/gtest.h>

#include <vector>

#include "base/value_bounds.hpp"
#include "rfq/quantity_grid.hpp"
#include "rfq_fixture.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

using rfq::QuantityInput;
using rfq::QuantityRow;

using testing::rows_text;

// Builds the smallest snapshot a grid can be made from. Without a ratio the "details" member is
// left out altogether, so the default ratios of the size labels apply.
Json snapshot_of(Json colourways, Json sizes, Json ratio = nullptr) {
  Json s{{"colourways", std::move(colourways)}, {"size_set", std::move(sizes)}};
  if (!ratio.is_null()) s["details"] = Json{{"production_ratio", std::move(ratio)}};
  return s;
}

// Covers a total left out, an uneven one, one too small for all rows, zero, and a pack without
// colourways.
TEST(RfqQuantityGrid, TheDefaultSplitSpreadsATotalByColourwayAndRatio) {
  const Json two = testing::two_colourway_snapshot();
  const Json three = snapshot_of(Json::array({Json{{"id", 1}}, Json{{"id", 2}}, Json{{"id", 3}}}),
                                 Json::array({"S", "M", "L", "XL"}));
  const Json none = snapshot_of(Json::array(), Json::array({"M", "m"}));
  struct Case {
    const Json* snapshot;
    // No total and a total of 0 differ: without one each row gets its ratio as quantity, with 0
    // each row gets 0.
    std::optional<int64_t> total;
    const char* expected;
  } cases[] = {
      {&two, std::nullopt, "5:S:2:2 5:M:3:3 5:L:3:3 5:XL:2:2 7:S:2:2 7:M:3:3 7:L:3:3 7:XL:2:2"},
      {&two, 101, "5:S:2:10 5:M:3:16 5:L:3:15 5:XL:2:10 7:S:2:10 7:M:3:15 7:L:3:15 7:XL:2:10"},
      {&three, 1,
       "1:S:2:0 1:M:3:1 1:L:3:0 1:XL:2:0 2:S:2:0 2:M:3:0 2:L:3:0 2:XL:2:0 3:S:2:0 3:M:3:0 "
       "3:L:3:0 3:XL:2:0"},
      {&two, 0, "5:S:2:0 5:M:3:0 5:L:3:0 5:XL:2:0 7:S:2:0 7:M:3:0 7:L:3:0 7:XL:2:0"},
      // No colourways: one entry without; labels are case-sensitive.
      {&none, 8, "-:M:3:6 -:m:1:2"},
  };
  // For 101 pieces over ratios adding up to 20, a ratio of 2 is due 10.1 and a ratio of 3 is due
  // 15.15. The whole parts make 100, and the piece left over goes to the first M row, 16 instead
  // of 15. In the one-colourway-less case "M" weighs 3 and the unknown label "m" weighs 1, so 8
  // becomes 6 and 2.
  for (const auto& c : cases) {
    EXPECT_EQ(rows_text(rfq::split_rfq_quantity_total(*c.snapshot, c.total)), c.expected)
        << (c.total ? *c.total : -1);
  }
  // A production ratio: a positive integer counts, 0 falls back to the default.
  Json ratio = snapshot_of(Json::array({Json{{"id", 5}}}), Json::array({"S", "M"}),
                           Json{{"S", 1}, {"M", 0}});
  // S uses the given ratio 1 instead of its default 2, while the 0 for M falls back to 3.
  EXPECT_EQ(rows_text(rfq::split_rfq_quantity_total(ratio, std::nullopt)), "5:S:1:1 5:M:3:3");
  // The largest total a grid takes spreads whole; one piece more is refused.
  auto big = rfq::split_rfq_quantity_total(two, kPieceBound - 1);
  // The first four rows are the four sizes of the first colourway.
  int64_t first = 0;
  for (size_t i = 0; i < 4; ++i) first += big[i].quantity;
  // With the bound of 1000000000 named in the refusal, the total is 999999999. It is odd, so the
  // first colourway gets the extra piece: 500000000 against 499999999.
  EXPECT_EQ(first, kPieceBound / 2);
  // The largest int64_t is tried as well, so that a huge total meets the refusal and not an
  // overflow in the sharing.
  for (int64_t total : {kPieceBound + 1, int64_t{INT64_MAX}}) {
    EXPECT_EQ(testing::failure_text([&] { rfq::split_rfq_quantity_total(two, total); }),
              "400 validation: validation error: quantity_total must be at most 1000000000");
  }

  EXPECT_EQ(testing::failure_text([&] { rfq::split_rfq_quantity_total(two, -1); }),
            "400 validation: validation error: quantity_total cannot be negative");
  EXPECT_EQ(testing::failure_text([&] {
              // A pack may lack colourways, as the case above shows, but not sizes: there would be
              // no row to put the 5 pieces in.
              rfq::split_rfq_quantity_total(snapshot_of(Json::array(), Json::array()), 5);
            }),
            "400 validation: validation error: the frozen pack has no size set — quantities "
            "cannot be composed. Add sizes to the pack and freeze a new version first.");
}

TEST(RfqQuantityGrid, GivenRowsAreCheckedInOrderAndNormalised) {
  const Json two = testing::two_colourway_snapshot();
  const Json none = snapshot_of(Json::array(), Json::array({"S"}));
  // Keeps the rows below short; a {} passed as ratio is an empty optional, meaning not given.
  auto row = [](std::optional<int64_t> c, std::string label, std::optional<int64_t> ratio,
                int64_t quantity) {
    return QuantityInput{c, std::move(label), ratio, quantity};
  };
  // Labels are trimmed, and a ratio that is missing, 0 or negative becomes the label's default, 3
  // for both M and L. A positive ratio is kept, a quantity of 0 is allowed, and XXL passes though
  // it is not in the pack's size set. The rows come back in the order given.
  EXPECT_EQ(
      rows_text(rfq::validate_quantity_rows(two, {row(5, " M ", std::nullopt, 4), row(7, "M", 0, 1),
                                                  row(5, "L", -2, 0), row(5, "XXL", 4, 9)})),
      "5:M:3:4 7:M:3:1 5:L:3:0 5:XXL:4:9");
  // In a pack without colourways, a row has to leave its colourway empty; the default ratio of S
  // is 2.
  EXPECT_EQ(rows_text(rfq::validate_quantity_rows(none, {row(std::nullopt, "S", {}, 1)})),
            "-:S:2:1");
  // No rows is no error at this level; the rule that a packet needs at least one is applied when a
  // packet is edited.
  EXPECT_TRUE(rfq::validate_quantity_rows(two, {}).empty());

  struct Refusal {
    const Json* snapshot;
    std::vector<QuantityInput> rows;
    const char* message;
  } refusals[] = {
      {&two, {row(5, "  ", {}, 1)}, "a quantity row needs a size label"},
      {&two, {row(5, "M", {}, -1)}, "the quantity for size M cannot be negative"},
      {&two,
       {row(9, "M", {}, 1)},
       "a quantity row names a colourway that is not in the frozen pack version"},
      {&two,
       {row(std::nullopt, "M", {}, 1)},
       "a quantity row names a colourway that is not in the frozen pack version"},
      {&none,
       {row(5, "M", {}, 1)},
       "a quantity row names a colourway that is not in the frozen pack version"},
      {&two, {row(5, " M", {}, 1), row(5, "M ", {}, 2)}, "duplicate quantity row for size M"},
      {&none,
       {row(std::nullopt, "S", {}, 1), row(std::nullopt, "S", {}, 2)},
       "duplicate quantity row for size S"},
  };
  // Duplicates are found after trimming, so " M" and "M " clash. Two rows without a colourway
  // clash as well, unlike two NULLs under a UNIQUE constraint in SQL.
  for (const auto& r : refusals) {
    EXPECT_EQ(testing::failure_text([&] { rfq::validate_quantity_rows(*r.snapshot, r.rows); }),
              std::string("400 validation: validation error: ") + r.message);
  }
}

TEST(RfqQuantityGrid, TheReaderTakesObjectsOrArraysAndRefusesAnythingElse) {
  // A row written as an array is read by position: colourway, label, ratio, quantity. Ratio comes
  // before quantity, so [null,"S",2,4] means 4 pieces. An unknown member such as "extra" is
  // ignored.
  auto parsed = rfq::parse_quantity_inputs(Json::parse(
      R"({"quantities":[{"colourway_id":5,"size_label":"M","quantity":3,"extra":1},[null,"S",2,4]]})"));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].colourway_id, 5);
  EXPECT_FALSE((*parsed)[0].ratio);
  EXPECT_EQ((*parsed)[1].ratio, 2);
  EXPECT_EQ((*parsed)[1].quantity, 4);
  // A missing key gives no value, an empty list gives a value with no rows. An edit needs the
  // difference: the first keeps the grid, the second is refused.
  EXPECT_FALSE(rfq::parse_quantity_inputs(Json::object()));
  EXPECT_TRUE(rfq::parse_quantity_inputs(Json::parse(R"({"quantities":[]})"))->empty());
  // An explicit null is refused and not read as missing. 5.0 and 1e3 are whole in value, but the
  // JSON parser makes them floating-point numbers, and those are not accepted as a quantity.
  for (const char* body : {R"({"quantities":null})", R"({"quantities":{}})",
                           R"({"quantities":[{"size_label":"M","quantity":5.0}]})",
                           R"({"quantities":[{"size_label":"M"}]})",
                           R"({"quantities":[{"size_label":7,"quantity":1}]})",
                           R"({"quantities":[{"size_label":"M","quantity":1e3}]})"}) {
    auto reply = testing::failure_reply([&] { rfq::parse_quantity_inputs(Json::parse(body)); });
    EXPECT_EQ(reply.status, 400) << body;
    // rfind with position 0 tests for a prefix; the rest of the message is left open.
    EXPECT_EQ(testing::error_message(reply).rfind("invalid quantities: ", 0), 0u)
        << testing::error_message(reply);
  }
}

// Sorts by colourway and then by label, with rows that have no colourway first.
TEST(RfqQuantityGrid, TheCanonicalOrderComparesKeysAsText) {
  std::vector<Json> rows;
  for (auto [c, label] : std::vector<std::pair<Json, const char*>>{
           {9, "S"}, {12, "M"}, {nullptr, "XL"}, {9, "L"}, {12, "M"}, {nullptr, "L"}}) {
    // The quantity is the row's place in the input, 0 to 5, so the sorted output shows where each
    // row came from.
    rows.push_back(Json{{"colourway_id", c}, {"size_label", label}, {"quantity", rows.size()}});
  }
  rfq::sort_quantity_rows(rows);
  std::string order;
  for (const auto& r : rows) order += r.dump() + "\n";
  // 12 comes before 9 because "1" sorts before "9" as text. The two equal keys, 12 with M, keep
  // their input order, 1 before 4.
  EXPECT_EQ(order,
            "{\"colourway_id\":null,\"quantity\":5,\"size_label\":\"L\"}\n"
            "{\"colourway_id\":null,\"quantity\":2,\"size_label\":\"XL\"}\n"
            "{\"colourway_id\":12,\"quantity\":1,\"size_label\":\"M\"}\n"
            "{\"colourway_id\":12,\"quantity\":4,\"size_label\":\"M\"}\n"
            "{\"colourway_id\":9,\"quantity\":3,\"size_label\":\"L\"}\n"
            "{\"colourway_id\":9,\"quantity\":0,\"size_label\":\"S\"}\n");
}

}  // namespace
}  // namespace loomaris
