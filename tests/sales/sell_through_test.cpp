// Sell-through on a small fixture: sales through stock and their reversals,
// size-unspecified pieces counted from the sales tables by order status,
// returns by condition, the season filter, the order by style code and the
// rounding of the percentage.
#include <gtest/gtest.h>

#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "stock/stock_fixture.hpp"

namespace loomaris {
namespace {

using stock::StockMovementKind;
using testing::error_message;
using testing::StockWorkspace;

// Builds each situation from its parts: stock changes go through the stock functions, while
// orders, lines and returns are inserted with plain SQL. Nothing ties the two together, so a test
// must write both sides itself, and it can also write one without the other to show which table a
// figure is read from. Results are read through the router.
class SellThrough : public ::testing::Test {
 protected:
  StockWorkspace ws;

  int64_t item(int64_t style, const char* colourway, int64_t season = 1) {
    return stock::insert_stock_item(ws.db(), {season, style, colourway, "M"});
  }
  // The delta is signed: sales pass a negative number, while receipts, reversals and restocks pass
  // a positive one.
  void move(int64_t item_id, StockMovementKind kind, int64_t delta,
            std::optional<int64_t> order = {}, std::optional<int64_t> sales_return = {}) {
    stock::apply_stock_movement(ws.db(), {item_id, kind, delta, {}, order, sales_return});
  }
  // The status is written directly, without the steps that lead to it. Numbering by row count
  // stays unique as long as no test deletes an order.
  int64_t order(const char* status, int64_t season = 1) {
    int64_t next = ws.count("SELECT count(*) FROM sales_orders") + 1;
    ws.db().execute(
        "INSERT INTO sales_orders (order_no, season_id, customer_name, channel, status) VALUES "
        "(?1, ?2, 'Rina', 'instagram', ?3)",
        "SO-" + text::int_to_text(next), season, status);
    return ws.db().last_insert_rowid();
  }
  // Adds the order line and no stock movement, so a sized sale needs its own move() call.
  int64_t line(int64_t order_id, int64_t style, const char* colourway, int64_t qty,
               bool size_unspecified) {
    ws.db().execute(
        "INSERT INTO sales_order_lines (sales_order_id, style_id, colourway, unit_price_minor, "
        "qty, line_total_minor, size_unspecified) VALUES (?1, ?2, ?3, 1000, ?4, ?4 * 1000, ?5)",
        order_id, style, colourway, qty, size_unspecified);
    return ws.db().last_insert_rowid();
  }
  int64_t sales_return(int64_t order_id) {
    ws.db().execute("INSERT INTO sales_returns (sales_order_id) VALUES (?1)", order_id);
    return ws.db().last_insert_rowid();
  }
  // Records the line of a return without touching stock. A resellable sized piece needs a
  // ReturnRestock movement beside it.
  void returned(int64_t return_id, int64_t line_id, const char* size, int64_t qty,
                const char* condition) {
    ws.db().execute(
        "INSERT INTO sales_return_lines (return_id, line_id, size_label, qty, condition) VALUES "
        "(?1, ?2, ?3, ?4, ?5)",
        return_id, line_id, size, qty, condition);
  }
  // The query includes its leading question mark. The status check is non-fatal because a fatal
  // ASSERT cannot be used in a function that returns a value.
  Json rows(const std::string& query = "") {
    ApiReply reply = ws.call("GET", "/api/v1/sales/sell-through" + query);
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["sell_through"];
  }
};

TEST_F(SellThrough, CountsStockAndSalesTables) {
  // B-2 is created first and gets id 1, yet it is expected third, so a list sorted by id instead
  // of code would fail.
  int64_t b2 = ws.style("B-2", 1, "Kurta");
  int64_t a1 = ws.style("A-1");
  int64_t c3 = ws.style("C-3", 1, "Shawl");
  int64_t a1_winter = ws.style("A-1", 2, "Winter panjabi");

  // B-2: 10 received; 5 sold and the order cancelled; 3 sold on a delivered
  // order with 4 size-unspecified pieces beside them; returns of both lines.
  int64_t navy = item(b2, "Navy");
  move(navy, StockMovementKind::Grn, 10);
  int64_t cancelled = order("cancelled");
  line(cancelled, b2, "Navy", 5, false);
  move(navy, StockMovementKind::Sale, -5, cancelled);
  // The reversal cancels the sale, 5 - 5 = 0, so the cancelled order adds nothing to sold.
  move(navy, StockMovementKind::SaleReversal, 5, cancelled);
  int64_t delivered = order("partially_returned");
  int64_t sized = line(delivered, b2, "Navy", 3, false);
  int64_t unsized = line(delivered, b2, "Maroon", 4, true);
  move(navy, StockMovementKind::Sale, -3, delivered);
  int64_t first_return = sales_return(delivered);
  returned(first_return, sized, "M", 2, "resellable");
  // A restock raises on_hand but not received, which stays at 10.
  move(navy, StockMovementKind::ReturnRestock, 2, delivered, first_return);
  returned(first_return, unsized, "", 1, "resellable");
  int64_t second_return = sales_return(delivered);
  returned(second_return, sized, "M", 1, "damaged");
  returned(second_return, unsized, "", 1, "damaged");
  // A new order's size-unspecified pieces are not sold yet; C-3 is only on it.
  int64_t fresh = order("new");
  line(fresh, b2, "Teal", 6, true);
  line(fresh, c3, "Ivory", 2, true);

  // 16 received, 1 sold; the winter A-1 only adjusted in.
  int64_t a1_navy = item(a1, "Navy");
  move(a1_navy, StockMovementKind::Grn, 16);
  // No order line goes with this sale, yet it is expected as sold 1: sized pieces are counted from
  // the ledger, not from the order lines.
  move(a1_navy, StockMovementKind::Sale, -1, delivered);
  move(item(a1_winter, "Navy", 2), StockMovementKind::Adjustment, 5);

  Json all = rows();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].dump(),
            "{\"on_hand\":15,\"received\":16,\"returned_damaged\":0,\"returned_resellable\":0,"
            "\"sell_through_pct\":6.3,\"sold\":1,\"style_code\":\"A-1\",\"style_id\":2,"
            "\"style_name\":\"Panjabi\"}");
  // An adjustment counts towards on_hand but not received. With nothing received there is no base
  // for a percentage, so it is null and not 0.
  EXPECT_EQ(all[1]["style_id"], a1_winter);
  EXPECT_EQ(all[1]["received"], 0);
  EXPECT_EQ(all[1]["on_hand"], 5);
  EXPECT_EQ(all[1]["sell_through_pct"], nullptr);
  // Sold is 3 sized pieces from the ledger plus 4 unsized from the delivered order, 7 of 10 or
  // 70.0. Returns do not lower it. On hand is 10 - 5 + 5 - 3 + 2 = 9. Resellable is 2 + 1 = 3 and
  // damaged 1 + 1 = 2, unsized pieces included.
  EXPECT_EQ(all[2].dump(),
            "{\"on_hand\":9,\"received\":10,\"returned_damaged\":2,\"returned_resellable\":3,"
            "\"sell_through_pct\":70.0,\"sold\":7,\"style_code\":\"B-2\",\"style_id\":1,"
            "\"style_name\":\"Kurta\"}");
  EXPECT_EQ(all[3].dump(),
            "{\"on_hand\":0,\"received\":0,\"returned_damaged\":0,\"returned_resellable\":0,"
            "\"sell_through_pct\":null,\"sold\":0,\"style_code\":\"C-3\",\"style_id\":3,"
            "\"style_name\":\"Shawl\"}");

  Json eid = rows("?season_id=1");
  ASSERT_EQ(eid.size(), 3u);
  EXPECT_EQ(eid[0]["style_id"], a1);
  EXPECT_EQ(eid[1]["style_id"], b2);
  EXPECT_EQ(eid[2]["style_id"], c3);
  Json winter = rows("?season_id=2");
  ASSERT_EQ(winter.size(), 1u);
  EXPECT_EQ(winter[0]["style_id"], a1_winter);
  // An unknown season gives an empty list and no error, whereas an empty season_id below is
  // refused and not read as "no filter".
  EXPECT_EQ(rows("?season_id=9"), Json::array());

  ApiReply bad = ws.call("GET", "/api/v1/sales/sell-through?season_id=");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(error_message(bad), "query parameter 'season_id' must be an id");
}

TEST_F(SellThrough, PercentageHasOneDecimalRoundedHalfAway) {
  struct Case {
    int64_t received, sold_sized, sold_unsized;
    double pct;
  };
  // 1 of 16 is 6.25, which tells rounding half away (6.3) from rounding half to even (6.2).
  // Unsized sales can exceed what was received, so 3 of 1 gives 300.0 without a cap, and 0 of 9
  // gives 0.0 and not null.
  const Case cases[] = {{16, 1, 0, 6.3},  {3, 1, 0, 33.3},  {3, 2, 0, 66.7}, {8, 1, 0, 12.5},
                        {7, 7, 0, 100.0}, {1, 0, 3, 300.0}, {9, 0, 0, 0.0}};
  int64_t delivered = order("delivered");
  int n = 0;
  for (const Case& c : cases) {
    // The codes run from S-0 to S-6 so that the sort by code keeps the order of the cases. An
    // eleventh case would be S-10, which sorts as text before S-2 and would break the matching by
    // index below.
    int64_t style = ws.style("S-" + text::int_to_text(n++));
    int64_t it = item(style, "Navy");
    move(it, StockMovementKind::Grn, c.received);
    if (c.sold_sized) move(it, StockMovementKind::Sale, -c.sold_sized, delivered);
    if (c.sold_unsized) line(delivered, style, "Navy", c.sold_unsized, true);
  }
  Json all = rows();
  ASSERT_EQ(all.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(all[i]["sell_through_pct"].get<double>(), cases[i].pct) << all[i].dump();
  }
}

}  // namespace
}  // namespace loomaris
