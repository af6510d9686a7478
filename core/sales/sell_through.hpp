// Sell-through per style: what came into stock, what sold, what came back,
// what is left and the share sold of what was received. Read afresh from the
// stock ledger (through stock's counts) and, for pieces sold without a
// recorded size (which never move stock), from the sales tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/record_table.hpp"
#include "db/sqlite.hpp"

namespace loomaris::sales {

struct SellThroughRow {
  int64_t style_id = 0;
  std::string style_code;
  std::string style_name;
  int64_t received = 0;             // receipt and grn movements; adjustments do not count
  int64_t sold = 0;                 // sales less reversals, plus size-unspecified pieces sold
  int64_t returned_resellable = 0;  // restocked pieces, plus resellable size-unspecified ones
  int64_t returned_damaged = 0;     // damaged pieces of sized and size-unspecified lines
  int64_t on_hand = 0;
  // sold as a percentage of received, one decimal; none when nothing was received.
  std::optional<double> sell_through_pct;
};

struct SellThroughTable {
  using Record = SellThroughRow;
  static constexpr auto fields = std::tuple{
      db::field("style_id", &SellThroughRow::style_id),
      db::field("style_code", &SellThroughRow::style_code),
      db::field("style_name", &SellThroughRow::style_name),
      db::field("received", &SellThroughRow::received),
      db::field("sold", &SellThroughRow::sold),
      db::field("returned_resellable", &SellThroughRow::returned_resellable),
      db::field("returned_damaged", &SellThroughRow::returned_damaged),
      db::field("on_hand", &SellThroughRow::on_hand),
      db::field("sell_through_pct", &SellThroughRow::sell_through_pct),
  };
};

// One row per style with stock items in the season, or a line on any sales
// order of the season whatever its status; every season without one. Ordered
// by style code, byte by byte, ties in style order. Not found "style" when a
// style id of the stock or sales tables names no style.
std::vector<SellThroughRow> build_sell_through(db::Connection& db,
                                               std::optional<int64_t> season_id);

}  // namespace loomaris::sales
