#include "stock/style_stock_counts.hpp"

#include <string>

namespace loomaris::stock {

namespace {

// Each query takes the season or NULL as ?1 (the condition holds for every
// row when it is NULL) and answers one row per style: the style id and its
// count. One grouped pass over the season's rows serves every style.
const std::string kReceived =
    "SELECT si.style_id, COALESCE(held_sum(sm.qty_delta), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE sm.kind IN ('receipt', 'grn') AND (?1 IS NULL OR si.season_id = ?1) "
    "GROUP BY si.style_id";
// A sale of 3 counts +3 and its reversal -3.
const std::string kSold =
    "SELECT si.style_id, COALESCE(held_sum(-sm.qty_delta), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE sm.kind IN ('sale', 'sale_reversal') AND (?1 IS NULL OR si.season_id = ?1) "
    "GROUP BY si.style_id";
const std::string kRestocked =
    "SELECT si.style_id, COALESCE(held_sum(sm.qty_delta), 0) FROM stock_movements sm "
    "JOIN stock_items si ON si.id = sm.stock_item_id "
    "WHERE sm.kind = 'return_restock' AND (?1 IS NULL OR si.season_id = ?1) GROUP BY si.style_id";
// Every style with an item in the season has a row here.
const std::string kOnHand =
    "SELECT style_id, COALESCE(held_sum(qty), 0) FROM stock_items "
    "WHERE (?1 IS NULL OR season_id = ?1) GROUP BY style_id";

void read_into(db::Connection& db, const std::string& sql, std::optional<int64_t> season_id,
               std::map<int64_t, StyleStockCounts>& counts, int64_t StyleStockCounts::*field) {
  db::Statement st = db.cached(sql);
  st.bind_all(season_id);
  while (st.step()) counts[st.get_int64(0)].*field = st.get_int64(1);
}

}  // namespace

std::map<int64_t, StyleStockCounts> style_stock_counts(db::Connection& db,
                                                       std::optional<int64_t> season_id) {
  std::map<int64_t, StyleStockCounts> counts;
  read_into(db, kOnHand, season_id, counts, &StyleStockCounts::on_hand);
  read_into(db, kReceived, season_id, counts, &StyleStockCounts::received);
  read_into(db, kSold, season_id, counts, &StyleStockCounts::sold);
  read_into(db, kRestocked, season_id, counts, &StyleStockCounts::restocked);
  return counts;
}

}  // namespace loomaris::stock
