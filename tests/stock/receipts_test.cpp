// Receipts of production orders: once per order, only lines that received
// something move stock, the opening quantity of a new item, and a failure
// part-way leaving nothing once the completion's transaction rolls back.
#include <gtest/gtest.h>

#include <limits>

#include "stock/items.hpp"
#include "stock/movements.hpp"
#include "stock/receipts.hpp"
#include "stock_fixture.hpp"

namespace loomaris {
namespace {

using stock::ReceiptLine;
using testing::failure_text;
using testing::StockWorkspace;

// Sets up one style and one shipped production order per test, then books receipts against that
// order. complete() turns the outcome into text, "ok" or the refusal, and written() reads back
// what reached the database. The status change and the receipt share one transaction, so a refused
// receipt must leave both as they were.
class Receipts : public ::testing::Test {
 protected:
  StockWorkspace ws;
  int64_t style = ws.style("PJ-01");
  // Members initialise in declaration order: ws has to exist before style, and style before order,
  // which takes its id.
  int64_t order = ws.production_order(style);

  // As the completion runs it: inside its own transaction, committed only when all went well.
  std::string complete(const std::vector<ReceiptLine>& lines, std::optional<int64_t> actor = {}) {
    return failure_text([&] {
      db::Transaction tx(ws.db());
      ws.db().execute("UPDATE production_orders SET status = 'completed' WHERE id = ?1", order);
      stock::record_production_receipt(ws.db(), order, 1, style, lines, actor);
      tx.commit();
    });
  }
  std::string written() {
    // The sqlite3 shell opens the database on its own, so it sees committed rows only. The columns
    // are order status, items, movements and receipts.
    return ws.sqlite(
        "SELECT (SELECT status FROM production_orders WHERE id = 1), "
        "(SELECT count(*) FROM stock_items), (SELECT count(*) FROM stock_movements), "
        "(SELECT count(*) FROM stock_receipts)");
  }
};

TEST_F(Receipts, OnlyReceivedLinesMoveStock) {
  EXPECT_FALSE(stock::load_stock_receipt(ws.db(), order));
  EXPECT_TRUE(stock::list_receipt_movements(ws.db(), order).empty());

  // Each line gives the ordered and then the received quantity. Ordered adds up to 50 + 50 + 0 =
  // 100. Received is 48, not 46, so the -2 line is left out of the total as well as out of stock.
  ASSERT_EQ(complete({{"Navy", "M", 50, 48}, {"Navy", "L", 50, 0}, {"Navy", "S", 0, -2}},
                     StockWorkspace::kWarehouseManager),
            "ok");
  auto receipt = stock::load_stock_receipt(ws.db(), order);
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->ordered_total, 100);
  EXPECT_EQ(receipt->received_total, 48);
  EXPECT_EQ(receipt->actor_user_id, StockWorkspace::kWarehouseManager);
  EXPECT_EQ(ws.sqlite("SELECT si.colourway, si.size_label, si.season_id, si.qty, si.opening_qty, "
                      "sm.kind, sm.qty_delta, sm.production_order_id, sm.actor_user_id FROM "
                      "stock_items si JOIN stock_movements sm ON sm.stock_item_id = si.id"),
            "Navy|M|1|48|48|receipt|48|1|4\n");
  auto moved = stock::list_receipt_movements(ws.db(), order);
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].colourway, "Navy");
  EXPECT_EQ(moved[0].size_label, "M");
  EXPECT_EQ(moved[0].qty_delta, 48);
}

TEST_F(Receipts, SecondReceiptIsRefusedAndWritesNothing) {
  ASSERT_EQ(complete({{"Navy", "M", 10, 10}}), "ok");
  std::string before = written();
  // The repeated UPDATE sets the same status again, so the status cannot show a leak here; the
  // counts and the quantity of 10 do.
  EXPECT_EQ(complete({{"Navy", "M", 10, 10}}),
            "409 conflict: conflict: production order 1 has already been received into stock — a "
            "completion receipt is recorded once");
  EXPECT_EQ(written(), before);
  EXPECT_EQ(ws.sqlite("SELECT qty FROM stock_items"), "10\n");
}

TEST_F(Receipts, NothingReceivedStillRecordsTheReceipt) {
  ASSERT_EQ(complete({{"Navy", "M", 10, 0}}), "ok");
  EXPECT_EQ(written(), "completed|0|0|1\n");
  EXPECT_EQ(ws.sqlite("SELECT received_total, ordered_total, quote(actor_user_id) FROM "
                      "stock_receipts"),
            "0|10|NULL\n");
}

TEST_F(Receipts, ReceiptIntoAnItemWithMovementsKeepsItsOpeningQuantity) {
  int64_t item = stock::insert_stock_item(ws.db(), {1, style, "Navy", "M"});
  stock::apply_stock_movement(ws.db(), {item, stock::StockMovementKind::Grn, 5});
  // Navy already holds 5 from the goods received, so it rises to 25 and keeps opening quantity 5.
  // Maroon is new, so its first movement of 12 is also its opening quantity.
  ASSERT_EQ(complete({{"Navy", "M", 20, 20}, {"Maroon", "M", 20, 12}}), "ok");
  EXPECT_EQ(ws.sqlite("SELECT colourway, qty, opening_qty FROM stock_items ORDER BY id"),
            "Navy|25|5\nMaroon|12|12\n");
}

TEST_F(Receipts, AFailurePartWayLeavesNothingBehind) {
  // The second line would overflow the item the first one filled.
  const int64_t max = std::numeric_limits<int64_t>::max();
  std::string refusal = complete({{"Navy", "M", 1, 1}, {"Navy", "M", 1, max}});
  EXPECT_NE(refusal, "ok");
  // The status is "shipped" again, as the fixture inserted it: the UPDATE was undone together with
  // the first line's item and movement.
  EXPECT_EQ(written(), "shipped|0|0|0\n");
}

}  // namespace
}  // namespace loomaris
