// The road of one order through the request driver program: an accepted
// quote becomes an order that is placed, updated, checked and completed into
// stock, with the stock tables read back by the sqlite3 shell.
#include <gtest/gtest.h>

#include "production/production_fixture.hpp"
#include "support/driver_steps.hpp"

namespace loomaris {
namespace {

TEST(ProductionDriver, AnAcceptedQuoteBecomesStock) {
  testing::ProductionWorkspace ws;
  // Recipient 1 accepted a bulk packet of Navy S 40, M 60 and Sand S 30, M 45
  // (quantity rows 1 to 4 of the order) and quoted 380 a piece.
  ASSERT_EQ(ws.accepted_recipient(), 1);
  ws.quote(1, 380, 30);
  testing::drive_steps(
      ws.dir(),
      {
          {R"({"method":"POST","path":"/api/v1/production/orders","body":{"rfq_recipient_id":1,"actor_id":2}})",
           R"("agreed_total_minor":66500,)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/quantities","body":{"quantities":[{"id":2,"quantity":62}],"actor_id":4}})",
           R"("quantity_total":177,)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/transition","body":{"status":"in_production","actor_id":4}})",
           R"("status":"in_production",)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/quantities","body":{"quantities":[{"id":1,"produced_qty":40},{"id":2,"produced_qty":58},{"id":3,"produced_qty":30},{"id":4,"produced_qty":45}],"actor_id":4}})",
           R"("percent_complete":97,"produced_total":173,)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/milestones","body":{"milestones":[{"milestone_key":"sewing","actual_date":"2027-02-10"}],"actor_id":4}})",
           R"("actual_date":"2027-02-10","id":4,"label":"Sewing","milestone_key":"sewing","planned_date":)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/transition","body":{"status":"qc_pending","actor_id":4}})",
           R"("status":"qc_pending",)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/qc","body":{"stage":"final","result":"pass","aql_level":"2.5","actor_id":4}})",
           R"("qc_outcome":{"check_id":1,"order_status":"ready","vendor_qc":null})"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/transition","body":{"status":"shipped","actor_id":4}})",
           R"("status":"shipped",)"},
          {R"({"method":"POST","path":"/api/v1/production/orders/1/transition","body":{"status":"completed","actor_id":2}})",
           R"("status":"completed",)"},
          {R"({"method":"GET","path":"/api/v1/production/orders/1/receipt"})",
           R"("ordered_total":177,)"},
      });
  EXPECT_EQ(testing::workspace_sqlite(
                ws.dir(),
                "SELECT colourway, size_label, qty, opening_qty FROM stock_items ORDER BY "
                "colourway, size_label; SELECT group_concat(kind || ':' || qty_delta, ' ') FROM "
                "stock_movements WHERE production_order_id = 1; SELECT received_total, "
                "ordered_total, actor_user_id FROM stock_receipts; SELECT status, quantity_total "
                "FROM production_orders;"),
            "Navy|M|58|58\nNavy|S|40|40\nSand|M|45|45\nSand|S|30|30\nreceipt:40 receipt:58 "
            "receipt:30 receipt:45\n173|177|2\ncompleted|177\n");
}

}  // namespace
}  // namespace loomaris
