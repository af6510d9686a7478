// Goods received, adjusted, refused below zero and summed into sell-through
// through the request driver program, with the ledger checked in the
// database by the sqlite3 shell.
#include <gtest/gtest.h>

#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;

// One item is taken from receipt to summary through a single workspace folder that the driver and
// the sqlite3 shell share, so each step builds on the rows the earlier ones left. The item is
// addressed as id 1, which holds only because its receipt is the first in a fresh database.
TEST(StockDriver, GoodsReceivedAdjustedAndListed) {
  testing::TempDir dir;
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
  // User 4 is the actor the requests name, and season 1 and style 1 are the ones the receipt
  // points at.
  ASSERT_EQ(testing::workspace_sqlite(dir.path(), R"SQL(
INSERT INTO users (id, username, role, password_hash) VALUES (4, 'babu', 'Warehouse Manager', 'x');
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'PJ-01', 'Panjabi');
)SQL"),
            "");
  // The balance goes 40 - 32 = 8, and taking 9 more is refused. The item then lists as depleted, 8
  // being a fifth of 40, while sold stays 0 because an adjustment is no sale.
  drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/stock/grn","body":{"season_id":1,"style_id":1,"colourway":"Navy","size_label":"M","qty":40,"bin":"A-1","actor_id":4}})",
           R"("opening_qty":40,"qty":40,)"},
          {R"({"method":"POST","path":"/api/v1/stock/1/adjust","body":{"qty_delta":-32,"reason":"sold at the fair","actor_id":4}})",
           R"("qty":8,)"},
          {R"({"method":"POST","path":"/api/v1/stock/1/adjust","body":{"qty_delta":-9,"reason":"recount","actor_id":4}})",
           R"(stock cannot go negative: colourway Navy, size M holds 8 and this move takes 9)"},
          {R"({"method":"GET","path":"/api/v1/stock?season_id=1"})",
           R"("depleted":true,"id":1,"opening_qty":40,"qty":8,"season_id":1,"season_name":"Eid 2027",)"},
          {R"({"method":"GET","path":"/api/v1/stock/1/movements"})", R"("kind":"adjustment",)"},
          {R"({"method":"GET","path":"/api/v1/sales/sell-through"})",
           R"("on_hand":8,"received":40,"returned_damaged":0,"returned_resellable":0,"sell_through_pct":0.0,"sold":0,)"},
      });
  // Two ledger rows, not three: the refused move left none.
  EXPECT_EQ(
      testing::workspace_sqlite(dir.path(),
                                "SELECT kind, qty_delta, quote(reason), actor_user_id FROM "
                                "stock_movements ORDER BY id; SELECT qty, bin FROM stock_items;"),
      "grn|40|NULL|4\nadjustment|-32|'sold at the fair'|4\n8|A-1\n");
}

}  // namespace
}  // namespace loomaris
