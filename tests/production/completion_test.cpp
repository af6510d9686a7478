// Completing an order into stock: the receipt and its movements as the
// sqlite3 shell reads them from the stock tables, the receipt view, an order
// without quantities, and a failed receipt that leaves nothing behind.
#include <gtest/gtest.h>

#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;
using testing::workspace_sqlite;

// Completes shipped orders through the API and compares what lands in the stock tables with what
// the receipt endpoint reports. Each test builds its order with shipped_order, which swaps in
// chosen quantity rows and sets the status directly in the database, then calls complete and reads
// back through shell and receipt. The shell is a separate process, so it sees committed rows and
// not the state of an open transaction.
class Completion : public ::testing::Test {
 protected:
  // A shipped direct order whose quantity rows are `rows` (VALUES tuples of
  // colourway_id, size_label, quantity, produced_qty, with ?1 free for the order).
  int64_t shipped_order(const std::string& rows) {
    const int64_t id = ws.place_direct(ws.version_id);
    // Drops the grid the order was placed with, so the totals come from the given rows alone.
    ws.db().execute("DELETE FROM production_quantities WHERE production_order_id = ?1", id);
    // An empty VALUES list is not valid SQL, so an empty string skips the insert and leaves the
    // order with no rows.
    if (!rows.empty()) {
      // SQLite names the columns of a VALUES list column1, column2 and so on; selecting from it
      // puts the same order id on each tuple.
      ws.db().execute(
          "INSERT INTO production_quantities (production_order_id, colourway_id, size_label, "
          "quantity, produced_qty) SELECT ?1, column1, column2, column3, column4 FROM (VALUES " +
              rows + ")",
          id);
    }
    ws.db().execute("UPDATE production_orders SET status = 'shipped' WHERE id = ?1", id);
    return id;
  }
  ApiReply complete(int64_t id) {
    return ws.transition(id, Json{{"status", "completed"}, {"actor_id", 2}});
  }
  // Takes text, not a number, so that a malformed id can be sent too.
  ApiReply receipt(const std::string& id) {
    return ws.call("GET", "/api/v1/production/orders/" + id + "/receipt");
  }
  std::string shell(const std::string& sql) { return workspace_sqlite(ws.dir(), sql); }
  ProductionWorkspace ws;
};

TEST_F(Completion, TheReceiptEntersStockInOneGo) {
  // Navy S twice (colourway 8 is named Navy by the pack's colourway rows
  // alone), Sand M with nothing produced, two rows without a colourway; more
  // produced than ordered on Navy.
  ws.db().execute("INSERT INTO tech_pack_colourways (id, version_id, name) VALUES (8, ?1, 'Navy')",
                  ws.version_id);
  const int64_t id = shipped_order(
      "(5, 'S', 40, 42), (8, 'S', 10, 8), (7, 'M', 45, 0), (NULL, 'L', 5, 5), (NULL, 'XL', 3, 3)");
  auto reply = complete(id);
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["status"], "completed");

  EXPECT_EQ(shell("SELECT status FROM production_orders WHERE id = " + std::to_string(id)),
            "completed\n");
  // Stock is kept by colourway name, not id: Navy S from colourways 5 and 8 adds up to 42 + 8 =
  // 50. Rows without a colourway get an empty name, and Sand M, with nothing produced, makes no
  // stock item.
  EXPECT_EQ(shell("SELECT season_id || '|' || style_id || '|' || colourway || '|' || size_label "
                  "|| '|' || qty FROM stock_items ORDER BY colourway, size_label"),
            "1|1||L|5\n1|1||XL|3\n1|1|Navy|S|50\n");
  // Movements are not merged: Navy S keeps one for 42 and one for 8. The rows without a colourway
  // come first although they were inserted last.
  EXPECT_EQ(shell("SELECT i.colourway || '|' || i.size_label || '|' || m.kind || '|' || "
                  "m.qty_delta FROM stock_movements m JOIN stock_items i ON i.id = "
                  "m.stock_item_id WHERE m.production_order_id = " +
                  std::to_string(id) + " ORDER BY m.id"),
            "|L|receipt|5\n|XL|receipt|3\nNavy|S|receipt|42\nNavy|S|receipt|8\n");
  // Received is 42 + 8 + 0 + 5 + 3 = 58 and ordered is 40 + 10 + 45 + 5 + 3 = 103.
  EXPECT_EQ(shell("SELECT production_order_id || '|' || received_total || '|' || ordered_total "
                  "|| '|' || actor_user_id FROM stock_receipts"),
            std::to_string(id) + "|58|103|2\n");

  auto view = receipt(std::to_string(id));
  ASSERT_EQ(view.status, 200) << view.body.dump();
  // 103 - 58 = 45, all of it from Sand M, since the two extra pieces on one Navy row cover the two
  // missing on the other.
  EXPECT_EQ(view.body["receipt"]["shortfall"], 45);
  EXPECT_EQ(view.body["receipt"]["actor_user_id"], 2);
  // The lines are merged by name and size like the stock, but Sand M stays with 0 received, so the
  // shortfall can be seen.
  EXPECT_EQ(view.body["receipt"]["lines"], Json::parse(R"([
      {"colourway":"","ordered_qty":5,"received_qty":5,"size_label":"L"},
      {"colourway":"","ordered_qty":3,"received_qty":3,"size_label":"XL"},
      {"colourway":"Navy","ordered_qty":50,"received_qty":50,"size_label":"S"},
      {"colourway":"Sand","ordered_qty":45,"received_qty":0,"size_label":"M"}])"));
  // The order's detail view embeds the same receipt object, so the two must change together.
  EXPECT_EQ(ws.order(id).body["stock_receipt"], view.body["receipt"]);
}

TEST_F(Completion, AnOrderWithoutQuantitiesGetsAnEmptyReceipt) {
  const int64_t id = shipped_order("");
  ASSERT_EQ(complete(id).status, 200);
  auto view = receipt(std::to_string(id)).body["receipt"];
  // An empty array, not null, so a reader can loop over the lines without a special case.
  EXPECT_EQ(view["lines"], Json::array());
  EXPECT_EQ(view["ordered_total"], 0);
  EXPECT_EQ(view["received_total"], 0);
  EXPECT_EQ(shell("SELECT count(*) FROM stock_movements"), "0\n");
}

TEST_F(Completion, AFailedReceiptLeavesTheOrderShippedAndStockUntouched) {
  const int64_t id = shipped_order("(5, 'S', 40, 40)");
  // A receipt planted for this order beforehand makes the completion fail with a conflict.
  ws.db().execute(
      "INSERT INTO stock_receipts (production_order_id, received_total, ordered_total) VALUES "
      "(?1, 1, 1)",
      id);
  EXPECT_EQ(complete(id).status, 409);
  EXPECT_EQ(shell("SELECT status FROM production_orders WHERE id = " + std::to_string(id)),
            "shipped\n");
  // The single receipt is the planted one. No movement, stock item or transition audit row remains
  // from the failed attempt.
  EXPECT_EQ(shell("SELECT (SELECT count(*) FROM stock_movements) || '/' || (SELECT count(*) "
                  "FROM stock_items) || '/' || (SELECT count(*) FROM stock_receipts) || '/' || "
                  "(SELECT count(*) FROM audit_log WHERE action = 'production.transition')"),
            "0/0/1/0\n");
}

TEST_F(Completion, NoReceiptBeforeCompletion) {
  const std::string none =
      "404 not_found: this order has no stock receipt — a receipt is recorded when the order "
      "completes";
  EXPECT_EQ(reply_text(receipt(std::to_string(shipped_order("(5, 'S', 4, 4)")))), none);
  // An order that does not exist gets the same reply as one not yet completed.
  EXPECT_EQ(reply_text(receipt("99")), none);
  EXPECT_EQ(reply_text(receipt("x")), "400 validation: invalid id: x");
}

}  // namespace
}  // namespace loomaris::production
