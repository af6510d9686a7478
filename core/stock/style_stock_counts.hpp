// What the stock ledger tells of each style in a season: pieces received,
// sold through stock, restocked from returns, and on hand. Sell-through
// (sales) reads these beside its own figures.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "db/sqlite.hpp"

namespace loomaris::stock {

struct StyleStockCounts {
  int64_t received = 0;   // receipt and grn movements; adjustments do not count
  int64_t sold = 0;       // sales less their reversals
  int64_t restocked = 0;  // return_restock movements
  int64_t on_hand = 0;
};

// Style id -> its counts, for every style with a stock item in the season
// (every season when none), items and movements filtered on the item's season.
std::map<int64_t, StyleStockCounts> style_stock_counts(db::Connection& db,
                                                       std::optional<int64_t> season_id);

}  // namespace loomaris::stock
