// One sale from end to end through the request driver program: goods
// received, an order created, confirmed, shipped, delivered, paid, partly
// returned and invoiced, with the stock list read after every step that
// moves stock and the whole ledger checked by the sqlite3 shell.
#include <gtest/gtest.h>

#include "exports/export_fixture.hpp"
#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;

TEST(SalesDriver, ReceivedSoldShippedPaidReturnedAndInvoiced) {
  testing::TempDir dir;
  // Starts at -1 so that a run that never sets a status fails the check instead of passing as 0.
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
  // The later requests refer to these rows by id: user 2 as the actor, season 1 and style 1. The
  // price of 2450 is in whole taka, while the order counts in hundredths, so one piece comes to
  // 245000.
  ASSERT_EQ(testing::workspace_sqlite(dir.path(), R"SQL(
INSERT INTO users (id, username, role, password_hash) VALUES (2, 'rumi', 'Showroom Staff', 'x');
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
INSERT INTO styles (id, season_id, code, name, target_price) VALUES (1, 1, 'PJ-01', 'Panjabi', 2450);
INSERT INTO app_settings (key, value) VALUES ('brand_name', 'Loomaris Atelier');
)SQL"),
            "");
  // The stock list is ordered by size label: L (item 2) before M (item 1).
  const char* stock = R"({"method":"GET","path":"/api/v1/stock?season_id=1"})";
  // M goes 5, 3, 4 and L goes 2, 0, 0. Creating the order moves nothing, confirming takes two of
  // each size, and shipping and delivery leave the counts alone. Of the two returned pieces only
  // the resellable M goes back on the shelf; the damaged L is refunded but not restocked. The
  // refund of 490000 is two pieces at 2,450.00.
  drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/stock/grn","body":{"season_id":1,"style_id":1,"colourway":"Navy","size_label":"M","qty":5}})",
           R"("qty":5,)"},
          {R"({"method":"POST","path":"/api/v1/stock/grn","body":{"season_id":1,"style_id":1,"colourway":"Navy","size_label":"L","qty":2}})",
           R"("qty":2,)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders","body":{"customer_name":"Ayesha Rahman","channel":"facebook","actor_id":2,"lines":[{"style_id":1,"colourway":"Navy","sizes":[{"size_label":"M","qty":2},{"size_label":"L","qty":2}]}]}})",
           R"("order_no":"SO-1","pay_label":"COD due",)"},
          {stock, R"("id":2,"opening_qty":2,"qty":2,)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders/1/confirm","body":{"actor_id":2}})",
           R"("status":"confirmed",)"},
          {stock, R"("id":2,"opening_qty":2,"qty":0,)"},
          {stock, R"("id":1,"opening_qty":5,"qty":3,)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders/1/ship","body":{"actor_id":2}})",
           R"("status":"shipped",)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders/1/deliver"})",
           R"("status":"delivered",)"},
          {stock, R"("id":1,"opening_qty":5,"qty":3,)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders/1/pay","body":{"pay_state":"cod_received","actor_id":2}})",
           R"("pay_label":"COD received","pay_state":"cod_received",)"},
          {R"({"method":"POST","path":"/api/v1/sales/orders/1/returns","body":{"lines":[{"line_id":1,"size_label":"M","qty":1,"condition":"resellable"},{"line_id":1,"size_label":"L","qty":1,"condition":"damaged"}],"reason":"too long","refund_minor":490000,"actor_id":2}})",
           R"("refunded_minor":490000,)"},
          {stock, R"("id":2,"opening_qty":2,"qty":0,)"},
          {stock, R"("id":1,"opening_qty":5,"qty":4,)"},
          {R"({"method":"GET","path":"/api/v1/sales/orders/1"})",
           R"("status":"partially_returned",)"},
          {R"({"method":"GET","path":"/api/v1/sales/orders/1/invoice"})",
           R"("file_name":"Invoice-SO-1.pdf","order_no":"SO-1",)"},
      });
  // The movements add up to the stock list: 5 - 2 + 1 = 4 for item 1 and 2 - 2 = 0 for item 2. The
  // damaged piece has no row. quote() prints a missing link as the word NULL, which a plain select
  // would show as an empty field.
  EXPECT_EQ(testing::workspace_sqlite(
                dir.path(),
                "SELECT stock_item_id, kind, qty_delta, quote(sales_order_id), "
                "quote(sales_return_id) FROM stock_movements ORDER BY id; "
                "SELECT status, pay_state, total_minor, refunded_minor FROM sales_orders; "
                "SELECT kind, owner_id, original_name FROM assets;"),
            "1|grn|5|NULL|NULL\n2|grn|2|NULL|NULL\n1|sale|-2|1|NULL\n2|sale|-2|1|NULL\n"
            "1|return_restock|1|1|1\n"
            "partially_returned|cod_received|980000|490000\n"
            "sales_invoice|1|Invoice-SO-1.pdf\n");
  const auto invoice = dir.path() / "exports" / "Invoice-SO-1.pdf";
  EXPECT_EQ(pdf::test::run_tool("qpdf --check " + pdf::test::quoted(invoice)).status, 0);
  const std::string text = testing::pdf_text(invoice);
  // 9,800.00 is four pieces at 2,450.00. 4,900.00 is the refund and also what remains after it.
  for (const char* expected : {"Loomaris Atelier", "Ayesha Rahman", "9,800.00 BDT", "4,900.00 BDT",
                               "partially returned"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

}  // namespace
}  // namespace loomaris
