// The competitor grid row of an item: the cheapest observed price beside our
// own (the price entered on the item, else the linked style's price), with a
// verdict — at or below the market, within the ৳ 100 band above it, further
// above, no competitor data, or no price of ours to compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "rnd/comp_items.hpp"

namespace loomaris::rnd {

// The band above the cheapest price within which ours is still fine: ৳ 100, inclusive.
inline constexpr int64_t kPriceBandMinor = 10000;

struct CompVerdict {
  std::string verdict;
  std::string label;
  std::optional<int64_t> gap_minor;
};

// The verdict of our price against the lowest competitor price.
CompVerdict comp_verdict(std::optional<int64_t> ours_minor, std::optional<int64_t> lowest_minor);

// The item's grid row; fails with the first error of its reads (a linked
// style with a negative price among them).
Json build_comp_grid(db::Connection& db, const CompItem& item);

}  // namespace loomaris::rnd
