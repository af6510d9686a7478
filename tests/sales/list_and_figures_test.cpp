// The order list and the three figures of the order book on a small fixture
// of orders in every state, two seasons, and creation dates around the first
// season's showroom date (2027-03-01).
#include <gtest/gtest.h>

#include "sales_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::SalesWorkspace;

class ListAndFigures : public ::testing::Test {
 protected:
  SalesWorkspace ws;

  // Season 1: 1 new cod_due 1000 (the day before the showroom), 2 delivered
  // cod_received 2000, 3 partially_returned cod_due 3000 (500 refunded), 4
  // returned cod_due 400 (400 refunded), 5 cancelled cod_due 5000. Season 2:
  // 6 shipped cod_due 700.
  void write_orders() {
    ws.order(1, "new", "cod_due", 1000, 0, "2027-02-28 23:59:59");
    ws.order(1, "delivered", "cod_received", 2000, 0, "2027-03-01 00:00:00");
    ws.order(1, "partially_returned", "cod_due", 3000, 500);
    ws.order(1, "returned", "cod_due", 400, 400);
    ws.order(1, "cancelled", "cod_due", 5000);
    ws.order(2, "shipped", "cod_due", 700);
  }

  std::vector<int64_t> listed(const std::string& query) {
    ApiReply reply = ws.call("GET", "/api/v1/sales/orders" + query);
    EXPECT_EQ(reply.status, 200) << query;
    std::vector<int64_t> ids;
    for (const Json& order : reply.body["sales_orders"]) ids.push_back(order["id"].get<int64_t>());
    return ids;
  }
  Json kpis(const std::string& query) {
    ApiReply reply = ws.call("GET", "/api/v1/sales/kpis" + query);
    EXPECT_EQ(reply.status, 200) << query;
    return reply.body["kpis"];
  }
};

TEST_F(ListAndFigures, ListFiltersBySeasonAndExactStatus) {
  write_orders();
  struct Case {
    std::string query;
    std::vector<int64_t> ids;
  };
  const Case cases[] = {
      {"", {6, 5, 4, 3, 2, 1}},
      {"?season_id=1", {5, 4, 3, 2, 1}},
      {"?season_id=2&status=shipped", {6}},
      {"?status=cancelled", {5}},
      {"?status=", {}},
      {"?status=Cancelled", {}},
      {"?status=partially%5Freturned", {}},  // the raw text, never decoded
      {"?season_id=9", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(listed(c.query), c.ids) << c.query;

  ApiReply reply = ws.call("GET", "/api/v1/sales/orders?season_id=2");
  const Json& order = reply.body["sales_orders"][0];
  EXPECT_EQ(order.size(), 15u);
  EXPECT_EQ(order["order_no"], "SO-6");
  EXPECT_EQ(order["customer_phone"], nullptr);
}

TEST_F(ListAndFigures, FiguresCountTheOrderBook) {
  write_orders();
  struct Case {
    std::string query;
    int64_t on_book, revenue, cod;
  };
  const Case cases[] = {
      // 1, 2, 3, 4 and 6 on the book; 2 + (3 - refund) + (4 - refund); 1 + 3 + 6.
      {"", 5, 2000 + 2500 + 0, 1000 + 3000 + 700},
      {"?since_showroom=true", 5, 4500, 4700},  // no season: the flag changes nothing
      {"?season_id=1", 4, 4500, 4000},
      {"?season_id=1&since_showroom=true", 3, 4500, 3000},  // order 1 is from the day before
      {"?season_id=1&since_showroom=1", 3, 4500, 3000},
      {"?season_id=1&since_showroom=TRUE", 4, 4500, 4000},
      {"?season_id=1&since_showroom=yes", 4, 4500, 4000},
      {"?season_id=1&since_showroom=0", 4, 4500, 4000},
      {"?season_id=2&since_showroom=1", 1, 0, 700},  // no showroom date: the flag is ignored
      {"?season_id=9&since_showroom=1", 0, 0, 0},
  };
  for (const Case& c : cases) {
    Json figures = kpis(c.query);
    EXPECT_EQ(figures, (Json{{"orders_on_book", c.on_book},
                             {"revenue_delivered_minor", c.revenue},
                             {"cod_outstanding_minor", c.cod}}))
        << c.query;
  }
}

TEST_F(ListAndFigures, CancellingDropsAnOrderFromTheBook) {
  int64_t id = ws.order(1, "new", "cod_due", 1200);
  EXPECT_EQ(kpis("")["cod_outstanding_minor"], 1200);
  ws.db().execute("UPDATE sales_orders SET status = 'cancelled' WHERE id = ?1", id);
  EXPECT_EQ(
      kpis(""),
      (Json{{"orders_on_book", 0}, {"revenue_delivered_minor", 0}, {"cod_outstanding_minor", 0}}));
}

TEST_F(ListAndFigures, BadSeasonIdIsRefusedByBoth) {
  for (const std::string path : {"/api/v1/sales/orders", "/api/v1/sales/kpis"}) {
    for (const std::string value : {"", "+", "x", "99999999999999999999"}) {
      ApiReply reply = ws.call("GET", path + "?season_id=" + value);
      EXPECT_EQ(reply.status, 400) << path << value;
      EXPECT_EQ(error_message(reply), "query parameter 'season_id' must be an id");
    }
  }
}

}  // namespace
}  // namespace loomaris
