/*
 * Works out per style how much came in, was sold, came back and is on hand, for one season or,
 * when none is given, for all of them. build_sell_through lists the styles, style_row runs the
 * counting queries for each and adds up the partial counts, and the rows are then sorted by style
 * code. Sized sales are read from the stock ledger, sales without a size from the order lines.
 * Nothing is written.
 */
#include "stock/sell_through.hpp"

#include <algorithm>

#include "base/core_error.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::stock {

namespace {

// Every query takes the style as ?1 and the season or NULL as ?2; the season
// condition holds for every row when ?2 is NULL. Stock counts filter on the
// item's season, sales counts on the order's.
const std::string kReceived =
    "SELECT COALESCE(SUM(sm.qty_delta), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE si.style_id = ?1 AND sm.kind IN ('receipt', 'grn') AND (?2 IS NULL OR si.season_id = "
    "?2)";
// A sale of 3 counts +3 and its reversal -3.
const std::string kSoldThroughStock =
    "SELECT COALESCE(SUM(CASE sm.kind WHEN 'sale' THEN -sm.qty_delta "
    "WHEN 'sale_reversal' THEN -sm.qty_delta ELSE 0 END), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE si.style_id = ?1 AND sm.kind IN ('sale', 'sale_reversal') "
    "AND (?2 IS NULL OR si.season_id = ?2)";
// Kept apart from kReceived, so a returned piece does not raise the base of the percentage.
const std::string kRestocked =
    "SELECT COALESCE(SUM(sm.qty_delta), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE si.style_id = ?1 AND sm.kind = 'return_restock' AND (?2 IS NULL OR si.season_id = ?2)";
// Reads the balances, not the ledger, so adjustments count here while kReceived leaves them out;
// on hand need not equal received minus sold plus restocked.
const std::string kOnHand =
    "SELECT COALESCE(SUM(qty), 0) FROM stock_items "
    "WHERE style_id = ?1 AND (?2 IS NULL OR season_id = ?2)";
// New and cancelled orders have sold nothing.
const std::string kSoldWithoutSize =
    "SELECT COALESCE(SUM(sol.qty), 0) FROM sales_order_lines sol "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.style_id = ?1 AND sol.size_unspecified = 1 "
    "AND so.status IN ('confirmed', 'shipped', 'delivered', 'partially_returned', 'returned') "
    "AND (?2 IS NULL OR so.season_id = ?2)";
// Yields two columns, resellable then damaged, which style_row reads by position.
const std::string kReturnedWithoutSize =
    "SELECT COALESCE(SUM(CASE WHEN srl.condition = 'resellable' THEN srl.qty ELSE 0 END), 0), "
    "COALESCE(SUM(CASE WHEN srl.condition = 'damaged' THEN srl.qty ELSE 0 END), 0) "
    "FROM sales_return_lines srl JOIN sales_order_lines sol ON sol.id = srl.line_id "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.style_id = ?1 AND sol.size_unspecified = 1 AND (?2 IS NULL OR so.season_id = ?2)";
// Resellable sized returns are counted by their restock movements; damaged
// ones never move stock.
const std::string kDamagedWithSize =
    "SELECT COALESCE(SUM(srl.qty), 0) FROM sales_return_lines srl "
    "JOIN sales_order_lines sol ON sol.id = srl.line_id "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.style_id = ?1 AND sol.size_unspecified = 0 AND srl.condition = 'damaged' "
    "AND (?2 IS NULL OR so.season_id = ?2)";
// Here ?1 is the season, unlike in the queries above. UNION drops duplicates, so a style with both
// stock and sales is listed once; a style whose only orders are new still gets a row, with nothing
// sold.
const std::string kStyles =
    "SELECT DISTINCT style_id FROM stock_items WHERE (?1 IS NULL OR season_id = ?1) "
    "UNION SELECT DISTINCT sol.style_id FROM sales_order_lines sol "
    "JOIN sales_orders so ON so.id = sol.sales_order_id WHERE (?1 IS NULL OR so.season_id = ?1)";

int64_t plus(int64_t a, int64_t b) {
  auto sum = text::checked_add(a, b);
  if (!sum) throw CoreError::internal("a sell-through count passes the largest count it holds");
  return *sum;
}

// Gives one decimal by rounding to tenths of a percent: 2 sold of 3 received is 0.6667, times 1000
// rounds to 667, which gives 66.7. Nothing received gives no percentage instead of a division by
// zero. The result can pass 100: 5 sold of 4 received gives 125.0.
std::optional<double> percentage(int64_t sold, int64_t received) {
  if (received <= 0) return std::nullopt;
  double share = static_cast<double>(sold) / static_cast<double>(received);
  return static_cast<double>(text::round_to_i64(share * 1000.0)) / 10.0;
}

SellThroughRow style_row(db::Connection& db, int64_t style_id, std::optional<int64_t> season) {
  auto style = seasons::get_style(db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  // An empty season binds as NULL, which switches the season condition off.
  auto count = [&](const std::string& sql) { return db.query_int64(sql, style_id, season); };
  SellThroughRow row{style_id, style->code, style->name};
  row.received = count(kReceived);
  int64_t sold_through_stock = count(kSoldThroughStock);
  int64_t restocked = count(kRestocked);
  row.on_hand = count(kOnHand);
  int64_t sold_without_size = count(kSoldWithoutSize);
  db::Statement returned = db.cached(kReturnedWithoutSize);
  returned.bind_all(style_id, season);
  // An aggregate without GROUP BY yields one row even when nothing matches, and COALESCE makes its
  // sums 0, so a missing row is an error, not an empty result.
  if (!returned.step()) db::Connection::throw_no_row();
  int64_t resellable_without_size = returned.get_int64(0);
  int64_t damaged_without_size = returned.get_int64(1);
  int64_t damaged_with_size = count(kDamagedWithSize);

  // A sale is counted once only while order lines without a size write no stock movement. Returns
  // are not subtracted: they show up in the two fields below.
  row.sold = plus(sold_without_size, sold_through_stock);
  row.returned_resellable = plus(resellable_without_size, restocked);
  row.returned_damaged = plus(damaged_with_size, damaged_without_size);
  row.sell_through_pct = percentage(row.sold, row.received);
  return row;
}

}  // namespace

std::vector<SellThroughRow> build_sell_through(db::Connection& db,
                                               std::optional<int64_t> season_id) {
  std::vector<int64_t> style_ids = db.query_rows(
      kStyles, [](const db::Statement& r) { return r.get_int64(0); }, season_id);
  std::vector<SellThroughRow> rows;
  rows.reserve(style_ids.size());
  for (int64_t id : style_ids) rows.push_back(style_row(db, id, season_id));
  // Styles with equal codes keep the order in which the query gave them.
  std::stable_sort(rows.begin(), rows.end(), [](const SellThroughRow& a, const SellThroughRow& b) {
    return a.style_code < b.style_code;  // char_traits<char> compares as unsigned bytes
  });
  return rows;
}

}  // namespace loomaris::stock
