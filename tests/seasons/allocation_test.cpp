// The pure rules of the season layer: exact allocation, the launch timeline,
// moving dates, and the base64 codec the board relies on.
#include <gtest/gtest.h>

#include "base/dates.hpp"
#include "json/canonical_writer.hpp"
#include "seasons/range_plan.hpp"
#include "text/base64.hpp"

namespace loomaris {
namespace {

using seasons::allocate_exactly;
using seasons::WeightedItem;

// Gives the items keys 10, 11, 12 and so on, so a key can't be mistaken for a position, and
// returns just the units so that a case can list them in input order.
std::vector<int64_t> units_of(int64_t total, const std::vector<double>& weights) {
  std::vector<WeightedItem> items;
  for (size_t i = 0; i < weights.size(); ++i) {
    items.push_back(WeightedItem{static_cast<int64_t>(i + 10), weights[i]});
  }
  auto allocation = allocate_exactly(total, items);
  std::vector<int64_t> units;
  for (size_t i = 0; i < allocation.size(); ++i) {
    EXPECT_EQ(allocation[i].key, items[i].key);  // keys stay in input order
    units.push_back(allocation[i].units);
  }
  return units;
}

// Each item first gets the whole part of its share, and the units left over go to the largest
// remainders, the earlier item winning a tie. For 100 over six equal weights each share is 16.67,
// the whole parts make 96, and the four spare units go to the first four items: 17, 17, 17, 17,
// 16, 16. The largest int64_t total must come back exact, which a trip through double would not
// manage.
TEST(AllocateExactly, LargestRemainderWithEarlierFirstTieBreak) {
  struct Case {
    int64_t total;
    std::vector<double> weights;
    std::vector<int64_t> expected;
  } cases[] = {
      {100, {1, 1, 1}, {34, 33, 33}},
      {100, {1, 1, 1, 1, 1, 1}, {17, 17, 17, 17, 16, 16}},
      {100, {2, 1}, {67, 33}},
      {1, {1, 2}, {0, 1}},
      {7, {0, 0, 3}, {0, 0, 7}},
      {10, {-5, 10}, {0, 10}},
      {100, {}, {}},
      {-5, {1, 2}, {0, 0}},
      {0, {1, 2}, {0, 0}},
      {50, {0, 0}, {0, 0}},
      {300, {50, 25}, {200, 100}},
      {100, {30, 30, 30}, {34, 33, 33}},
      {100, {33.3333, 33.3333, 33.3334}, {33, 33, 34}},
      {5, {1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 1, 1, 0, 0}},
      {9223372036854775807, {1}, {9223372036854775807}},
  };
  for (const auto& c : cases) {
    // The index comes from pointer arithmetic, so c has to stay a reference into cases; a copy
    // would have an unrelated address.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto got = units_of(c.total, c.weights);
    EXPECT_EQ(got, c.expected) << "total " << c.total;
    if (c.total > 0 && !c.expected.empty()) {
      int64_t sum = 0;
      for (auto u : got) sum += u;
      bool any_positive = false;
      for (double w : c.weights) any_positive |= w > 0;
      // The units add up to the total only if some weight is above zero: 50 over {0, 0} gives out
      // nothing. A negative weight counts as zero, so 10 over {-5, 10} gives {0, 10}.
      if (any_positive) {
        EXPECT_EQ(sum, c.total);
      }
    }
  }
}

// The stages lie 21, 14, 10, 5, 3, 2 and 0 days before the showroom date, so 1 March 2027 puts
// fabric_in on 8 February. Comparing the whole compact text also fixes the order of the rows and
// the labels.
TEST(LaunchTimeline, CountsBackFromTheShowroomDate) {
  EXPECT_EQ(json::to_compact(seasons::launch_timeline("2027-03-01")),
            R"([{"date":null,"key":"order_placed","label":"Order placed"},)"
            R"({"date":"2027-02-08","key":"fabric_in","label":"Fabric in"},)"
            R"({"date":"2027-02-15","key":"cutting","label":"Cutting"},)"
            R"({"date":"2027-02-19","key":"sewing","label":"Sewing"},)"
            R"({"date":"2027-02-24","key":"finishing","label":"Finishing"},)"
            R"({"date":"2027-02-26","key":"qc","label":"QC"},)"
            R"({"date":"2027-02-27","key":"packing","label":"Packing"},)"
            R"({"date":"2027-03-01","key":"delivery","label":"Delivery"}])");
  // Social posts start 14 days ahead, the same day as cutting.
  EXPECT_EQ(seasons::social_start_date("2027-03-01"), "2027-02-15");

  struct Case {
    const char* showroom;
    std::vector<const char*> dates;  // fabric_in .. packing
    const char* social;
  } cases[] = {
      // Leap year: the count crosses 29 February.
      {"2028-03-01",
       {"2028-02-09", "2028-02-16", "2028-02-20", "2028-02-25", "2028-02-27", "2028-02-28"},
       "2028-02-16"},
      {"2027-01-10",
       {"2026-12-20", "2026-12-27", "2026-12-31", "2027-01-05", "2027-01-07", "2027-01-08"},
       "2026-12-27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    Json rows = seasons::launch_timeline(c.showroom);
    // Stops the test here if a row is missing, since the checks below index up to row 7.
    ASSERT_EQ(rows.size(), 8u);
    // Row 0 is order_placed, which has no date, hence the offset of one.
    for (size_t i = 0; i < c.dates.size(); ++i)
      EXPECT_EQ(rows[i + 1]["date"], c.dates[i]) << c.showroom;
    EXPECT_EQ(rows[7]["date"], c.showroom);
    EXPECT_EQ(seasons::social_start_date(c.showroom), c.social);
  }

  // Free words: only delivery carries a date, the stored text itself.
  Json words = seasons::launch_timeline("after Eid");
  for (size_t i = 0; i < 7; ++i) EXPECT_TRUE(words[i]["date"].is_null()) << i;
  EXPECT_EQ(words[7]["date"], "after Eid");
  // Free words give no start date at all, whereas the delivery row repeats them.
  EXPECT_EQ(seasons::social_start_date("after Eid"), std::nullopt);
}

// A day past the end of its month runs on into the next, so 30 February 2025 becomes 2 March. A
// shift too large to count, such as 2^62 days, gives nullopt. A plus sign passes in the year,
// which is then written back with four digits, but a minus sign in the month is refused.
TEST(ParseIsoDateShift, MovesCalendarDaysWithoutRangeChecks) {
  struct Case {
    const char* text;
    int64_t days;
    std::optional<std::string> expected;
  } cases[] = {
      {"2027-03-01", 0, "2027-03-01"},
      {"2028-02-29", 0, "2028-02-29"},
      {"2025-02-30", 0, "2025-03-02"},  // counts on, so it differs from the text
      {"2024-03-01", -1, "2024-02-29"},
      {"2025-12-16", -7, "2025-12-09"},
      {"2027-03-01T10:00", 0, "2027-03-01"},  // only the first ten characters
      {"+027-03-01", 0, "0027-03-01"},
      {"2027-3-1", 0, std::nullopt},  // shorter than ten bytes
      {"2027-3-1xx", 0, std::nullopt},
      {"2027/03/01", 0, std::nullopt},
      {"", 0, std::nullopt},
      {"2027--3-01", 0, std::nullopt},
      {"2027-03-01", int64_t(1) << 62, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_iso_date(c.text, c.days), c.expected) << c.text << " " << c.days;
  }
  // Ten bytes that end inside a character.
  EXPECT_EQ(parse_iso_date("2027-03-0\xC3\xA9", 0), std::nullopt);
}

// The byte of "f" is 01100110, which splits into 011001 (Z) and 10 padded with zeros to 100000
// (g). "Zh==" carries the same byte with a stray low bit, so taking it would give one byte string
// two texts. The last two rounds cover the characters / and +.
TEST(Base64, RoundTripsAndRefusesNonCanonicalText) {
  struct Round {
    std::string bytes;
    const char* text;
  } rounds[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {std::string("\xFF\xD8\xFF", 3), "/9j/"},
      {std::string("\xFB\xEF", 2), "++8="},
  };
  for (const auto& r : rounds) {
    EXPECT_EQ(text::base64_encode(r.bytes), r.text);
    auto decoded = text::base64_decode(r.text);
    ASSERT_TRUE(decoded) << r.text;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), r.bytes);
  }
  // The last row also holds the URL-safe characters - and _, which this codec does not take.
  const char* refused[] = {
      "Zg",        // padding missing
      "Zg=",       // padding short
      "Zh==",      // non-zero bits after the last byte
      "Zm9=",      // the same with one pad
      "Zg==Zg==",  // padding inside
      "Zm9v\n",    // stray characters
      " Zm9v",    "Zm 9v", "Zm9v====", "====", "Z===", "Zm-_", "Zm9vYg=",
  };
  for (const char* text : refused) EXPECT_EQ(text::base64_decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace loomaris
