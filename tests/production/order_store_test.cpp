// Storing an order: the milestone plan from its dates, numbering across the
// workspace, the totals, and the one transaction that leaves nothing of an
// order whose rows the database refuses.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "production/order_store.hpp"
#include "production/production_fixture.hpp"
#include "production/records.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;

// Joins the steps in plan order as "key=date" with single spaces, so one string comparison checks
// the keys, their order, their count and their dates. A step without a date prints "-", which
// keeps a missing date apart from an empty one.
std::string plan_text(const std::vector<PlannedMilestone>& plan) {
  std::string out;
  for (const auto& step : plan) {
    if (!out.empty()) out += ' ';
    out += std::string(step.key) + "=" + step.planned_date.value_or("-");
  }
  return out;
}

TEST(OrderStore, MilestonePlanCountsBackFromTheShowroomDate) {
  struct Case {
    std::optional<std::string> due;
    std::optional<std::string> showroom;
    std::string expected;
  };
  // The steps from fabric_in to packing lie 21, 14, 10, 5, 3 and 2 days before the showroom date,
  // or before the due date when there is no showroom date. Delivery takes the due date first, so
  // with due 2025-03-10 and showroom 2025-03-20 packing (2025-03-18) falls after delivery. With
  // neither date, or an unreadable one, only order_placed is dated.
  const Case cases[] = {
      {std::nullopt, "2025-09-01",
       "order_placed=2025-01-15 fabric_in=2025-08-11 cutting=2025-08-18 sewing=2025-08-22 "
       "finishing=2025-08-27 qc=2025-08-29 packing=2025-08-30 delivery=2025-09-01"},
      {"2025-03-10", "2025-03-20",
       "order_placed=2025-01-15 fabric_in=2025-02-27 cutting=2025-03-06 sewing=2025-03-10 "
       "finishing=2025-03-15 qc=2025-03-17 packing=2025-03-18 delivery=2025-03-10"},
      {"2025-03-10", std::nullopt,
       "order_placed=2025-01-15 fabric_in=2025-02-17 cutting=2025-02-24 sewing=2025-02-28 "
       "finishing=2025-03-05 qc=2025-03-07 packing=2025-03-08 delivery=2025-03-10"},
      {std::nullopt, std::nullopt,
       "order_placed=2025-01-15 fabric_in=- cutting=- sewing=- finishing=- qc=- packing=- "
       "delivery=-"},
      // The reader takes the 30th of February as the 2nd of March.
      {std::nullopt, "2025-02-30",
       "order_placed=2025-01-15 fabric_in=2025-02-09 cutting=2025-02-16 sewing=2025-02-20 "
       "finishing=2025-02-25 qc=2025-02-27 packing=2025-02-28 delivery=2025-03-02"},
      {std::nullopt, "soon",
       "order_placed=2025-01-15 fabric_in=- cutting=- sewing=- finishing=- qc=- packing=- "
       "delivery=-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(plan_text(plan_milestones("2025-01-15", c.due, c.showroom)), c.expected);
  }
  // The time of day is dropped before the day is added, and the result is a bare date.
  EXPECT_EQ(add_days_to_date("2025-03-01T10:00", 1), "2025-03-02");
  // A day count too large to add gives no date instead of a wrapped one.
  EXPECT_EQ(add_days_to_date("2025-01-01", std::numeric_limits<int64_t>::max()), std::nullopt);
}

// Sets a showroom date and no due date, so the milestone plan of these orders counts back from
// 2025-09-01. The unit cost is the one value the tests vary.
NewOrder direct_order(const ProductionWorkspace& ws, std::optional<int64_t> unit_cost) {
  NewOrder order;
  order.style_id = 1;
  order.tech_pack_id = 1;
  order.version_id = ws.version_id;
  order.vendor_id = ws.vendor_id;
  order.order_kind = "bulk";
  order.unit_cost_minor = unit_cost;
  order.showroom_date = "2025-09-01";
  return order;
}

TEST(OrderStore, NumbersCountEveryOrderOfTheWorkspace) {
  ProductionWorkspace ws;
  ws.db().exec("INSERT INTO styles (id, season_id, code, name) VALUES (2, 1, 'AB-12', 'Kurta')");
  std::vector<OrderQuantityRow> rows = {{5, "M", 3, 10}};
  // Nine stored orders make the next number the first with two digits.
  for (int i = 0; i < 9; ++i) insert_production_order(ws.db(), direct_order(ws, 1), rows);
  // Style 2 has no order of its own and still gets 10: the count runs over the workspace, and the
  // style supplies just the prefix.
  EXPECT_EQ(next_production_order_no(ws.db(), 2), "AB-12-PO-10");
  // A style id without a row falls back to "style-" and the id, so numbering does not fail on it.
  EXPECT_EQ(next_production_order_no(ws.db(), 99), "style-99-PO-10");
  EXPECT_EQ(ws.text("SELECT group_concat(order_no, ' ') FROM production_orders"),
            "PJ-01-PO-1 PJ-01-PO-2 PJ-01-PO-3 PJ-01-PO-4 PJ-01-PO-5 PJ-01-PO-6 PJ-01-PO-7 "
            "PJ-01-PO-8 PJ-01-PO-9");
}

TEST(OrderStore, StoresTheOrderWithItsRowsPlanAndTotals) {
  ProductionWorkspace ws;
  // The last value of a row is its ordered quantity: 1000 + 500 + 0 = 1500 pieces, and 1500 × 350
  // gives the agreed total of 525000. The row with zero pieces is stored as well, hence a count of
  // 3.
  const int64_t id = insert_production_order(ws.db(), direct_order(ws, 350),
                                             {{5, "M", 3, 1000}, {7, "M", 3, 500}, {7, "S", 2, 0}});
  // The inner SELECT sorts the milestones before group_concat joins them, so the expected text can
  // rely on sort_order running from 0 to 7.
  const std::string row = testing::workspace_sqlite(
      ws.dir(),
      "SELECT order_no, status, quantity_total, agreed_total_minor, unit_cost_minor FROM "
      "production_orders; SELECT count(*), sum(quantity), sum(produced_qty) FROM "
      "production_quantities; SELECT group_concat(milestone_key || ':' || sort_order || ':' || "
      "state, ' ') FROM (SELECT * FROM production_milestones ORDER BY sort_order);");
  EXPECT_EQ(row,
            "PJ-01-PO-1|placed|1500|525000|350\n3|1500|0\norder_placed:0:pending "
            "fabric_in:1:pending cutting:2:pending sewing:3:pending finishing:4:pending "
            "qc:5:pending packing:6:pending delivery:7:pending\n");
  EXPECT_EQ(reload_production_order(ws.db(), id).quantity_total, 1500);

  // Without a unit cost the agreed total stays NULL; a product beyond 64 bits is held.
  const int64_t unpriced =
      insert_production_order(ws.db(), direct_order(ws, std::nullopt), {{5, "M", 3, 10}});
  EXPECT_EQ(reload_production_order(ws.db(), unpriced).agreed_total_minor, std::nullopt);
  // Two pieces at the largest 64-bit price would overflow the product, so the stored total stops
  // at that largest value.
  const int64_t huge = insert_production_order(
      ws.db(), direct_order(ws, std::numeric_limits<int64_t>::max()), {{5, "M", 3, 2}});
  EXPECT_EQ(reload_production_order(ws.db(), huge).agreed_total_minor,
            std::numeric_limits<int64_t>::max());
}

// The first quantity row is valid on its own, so the zero counts show that it was taken back
// together with the order and its milestones. The counts are read by the workspace directory and
// not through ws.db().
TEST(OrderStore, ARefusedRowLeavesNothingOfTheOrder) {
  ProductionWorkspace ws;
  // Two rows of one colourway and size break the table's unique key.
  EXPECT_THROW(
      insert_production_order(ws.db(), direct_order(ws, 1), {{5, "M", 3, 10}, {5, "M", 3, 4}}),
      CoreError);
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(),
                                      "SELECT count(*) FROM production_orders; SELECT count(*) "
                                      "FROM production_quantities; SELECT count(*) FROM "
                                      "production_milestones;"),
            "0\n0\n0\n");
}

}  // namespace
}  // namespace loomaris::production
