#include "sales/sell_through.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/core_error.hpp"
#include "seasons/styles.hpp"
#include "stock/style_stock_counts.hpp"
#include "text/checked_arithmetic.hpp"

namespace loomaris::sales {

namespace {

// Each query takes the season or NULL as ?1 (the condition holds for every
// row when it is NULL) and answers one row per style: the style id, then its
// counts, filtered on the order's season. One grouped pass over the season's
// rows serves every style, where a query per style would read them once per
// style.
//
// New and cancelled orders have sold nothing.
const std::string kSoldWithoutSize =
    "SELECT sol.style_id, COALESCE(held_sum(sol.qty), 0) FROM sales_order_lines sol "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.size_unspecified = 1 "
    "AND so.status IN ('confirmed', 'shipped', 'delivered', 'partially_returned', 'returned') "
    "AND (?1 IS NULL OR so.season_id = ?1) GROUP BY sol.style_id";
const std::string kReturnedWithoutSize =
    "SELECT sol.style_id, "
    "COALESCE(held_sum(CASE WHEN srl.condition = 'resellable' THEN srl.qty ELSE 0 END), 0), "
    "COALESCE(held_sum(CASE WHEN srl.condition = 'damaged' THEN srl.qty ELSE 0 END), 0) "
    "FROM sales_return_lines srl JOIN sales_order_lines sol ON sol.id = srl.line_id "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.size_unspecified = 1 AND (?1 IS NULL OR so.season_id = ?1) GROUP BY sol.style_id";
// Resellable sized returns are counted by their restock movements; damaged
// ones never move stock.
const std::string kDamagedWithSize =
    "SELECT sol.style_id, COALESCE(held_sum(srl.qty), 0) FROM sales_return_lines srl "
    "JOIN sales_order_lines sol ON sol.id = srl.line_id "
    "JOIN sales_orders so ON so.id = sol.sales_order_id "
    "WHERE sol.size_unspecified = 0 AND srl.condition = 'damaged' "
    "AND (?1 IS NULL OR so.season_id = ?1) GROUP BY sol.style_id";
const std::string kSoldStyles =
    "SELECT DISTINCT sol.style_id FROM sales_order_lines sol "
    "JOIN sales_orders so ON so.id = sol.sales_order_id WHERE (?1 IS NULL OR so.season_id = ?1)";

// Counts of the bounded inputs always fit; one stored beyond them is held at
// the limit rather than failing every read of the figures.
int64_t plus(int64_t a, int64_t b) {
  return text::saturating_add(a, b);
}

std::optional<double> percentage(int64_t sold, int64_t received) {
  if (received <= 0) return std::nullopt;
  double share = static_cast<double>(sold) / static_cast<double>(received);
  return static_cast<double>(text::round_to_i64(share * 1000.0)) / 10.0;
}

// Style id -> its counts, from one grouped query; a style without rows has none.
template <size_t N>
using Counts = std::unordered_map<int64_t, std::array<int64_t, N>>;

template <size_t N>
Counts<N> per_style(db::Connection& db, const std::string& sql, std::optional<int64_t> season) {
  Counts<N> out;
  db::Statement st = db.cached(sql);
  st.bind_all(season);
  while (st.step()) {
    std::array<int64_t, N>& counts = out[st.get_int64(0)];
    for (size_t i = 0; i < N; ++i) counts[i] = st.get_int64(static_cast<int>(i + 1));
  }
  return out;
}

template <size_t N>
int64_t count_of(const Counts<N>& counts, int64_t style_id, size_t at = 0) {
  auto it = counts.find(style_id);
  return it == counts.end() ? 0 : it->second[at];
}

}  // namespace

std::vector<SellThroughRow> build_sell_through(db::Connection& db,
                                               std::optional<int64_t> season_id) {
  const std::map<int64_t, stock::StyleStockCounts> ledger =
      stock::style_stock_counts(db, season_id);
  // The styles with stock in the season and those sold in it, in id order.
  std::set<int64_t> style_ids;
  for (const auto& [id, counts] : ledger) style_ids.insert(id);
  for (int64_t id : db.query_rows(
           kSoldStyles, [](const db::Statement& r) { return r.get_int64(0); }, season_id)) {
    style_ids.insert(id);
  }
  const auto sold_without_size = per_style<1>(db, kSoldWithoutSize, season_id);
  const auto returned_without_size = per_style<2>(db, kReturnedWithoutSize, season_id);
  const auto damaged_with_size = per_style<1>(db, kDamagedWithSize, season_id);

  // The styles read at once, not one statement each.
  std::unordered_map<int64_t, seasons::Style> styles;
  for (seasons::Style& style :
       seasons::get_styles(db, std::vector<int64_t>(style_ids.begin(), style_ids.end()))) {
    const int64_t id = style.id;
    styles.emplace(id, std::move(style));
  }
  std::vector<SellThroughRow> rows;
  rows.reserve(style_ids.size());
  for (int64_t id : style_ids) {
    auto style = styles.find(id);
    if (style == styles.end()) throw CoreError::not_found("style", id);
    SellThroughRow row{id, style->second.code, style->second.name};
    auto in_stock = ledger.find(id);
    const stock::StyleStockCounts counts =
        in_stock == ledger.end() ? stock::StyleStockCounts{} : in_stock->second;
    row.received = counts.received;
    row.on_hand = counts.on_hand;
    row.sold = plus(count_of(sold_without_size, id), counts.sold);
    row.returned_resellable = plus(count_of(returned_without_size, id, 0), counts.restocked);
    row.returned_damaged =
        plus(count_of(damaged_with_size, id), count_of(returned_without_size, id, 1));
    row.sell_through_pct = percentage(row.sold, row.received);
    rows.push_back(std::move(row));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const SellThroughRow& a, const SellThroughRow& b) {
    return a.style_code < b.style_code;  // char_traits<char> compares as unsigned bytes
  });
  return rows;
}

}  // namespace loomaris::sales
