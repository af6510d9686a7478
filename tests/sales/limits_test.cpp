// Values at their limits: each piece count and amount a sales request enters
// at and just over its bound, the order list, the figures, sell-through and
// the season review answering after each with nothing written behind a
// refusal; orders stored beyond the bounds by an older workspace still read;
// and a document that fails after the write takes the write back with it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/value_bounds.hpp"
#include "sales/sales_fixture.hpp"

namespace loomaris::sales {
namespace {

using testing::reply_text;
using testing::SalesWorkspace;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class SalesLimits : public ::testing::Test {
 protected:
  // Every sales and stock row as the sqlite3 shell counts them.
  std::string written() {
    return ws.sqlite(
        "SELECT (SELECT count(*) FROM sales_orders), (SELECT count(*) FROM sales_order_lines), "
        "(SELECT count(*) FROM sales_order_sizes), (SELECT count(*) FROM sales_returns), "
        "(SELECT count(*) FROM sales_return_lines), (SELECT count(*) FROM stock_movements), "
        "(SELECT group_concat(status || pay_state || refunded_minor) FROM sales_orders), "
        "(SELECT count(*) FROM audit_log);");
  }
  // Every read that sums what the orders hold answers.
  void expect_reads(const std::string& context) {
    for (const char* path : {"/api/v1/sales/orders", "/api/v1/sales/kpis",
                             "/api/v1/sales/kpis?season_id=1&since_showroom=1",
                             "/api/v1/sales/sell-through", "/api/v1/rnd/review?season_id=1"}) {
      ApiReply reply = ws.call("GET", path);
      EXPECT_EQ(reply.status, 200) << context << " " << path << " " << reply.body.dump();
    }
  }
  ApiReply create(Json lines) {
    return ws.call("POST", "/api/v1/sales/orders",
                   Json{{"customer_name", "Ayesha"}, {"channel", "facebook"}, {"lines", lines}});
  }
  SalesWorkspace ws;
  const int64_t panjabi = ws.style("PJ-01", 25.0);
};

TEST_F(SalesLimits, EachFieldOfAnOrderAtAndJustOverItsBound) {
  const int64_t dear = ws.style("PJ-02", 1e300);
  // The dearest price a style takes: one piece of it is the money bound.
  const int64_t dearest = ws.style("PJ-03", 1e13);
  auto sized = [&](int64_t qty, std::optional<int64_t> price = std::nullopt) {
    Json line{{"style_id", panjabi},
              {"colourway", "Navy"},
              {"sizes", Json::array({Json{{"size_label", "M"}, {"qty", qty}}})}};
    if (price) line["unit_price_minor"] = *price;
    return line;
  };
  // Priced at 1 a piece, so its total is its count.
  auto unsized = [&](int64_t qty) {
    return Json{{"style_id", panjabi},
                {"colourway", "Sand"},
                {"size_unspecified", true},
                {"qty", qty},
                {"unit_price_minor", 1}};
  };
  const std::string over = "400 validation: validation error: ";
  const std::string money = " must be between -1000000000000000 and 1000000000000000";
  const std::string total_bound = " must come to at most 1000000000000000";
  const std::string navy_total =
      over + "qty × unit_price_minor on the line for style PJ-01 / Navy" + total_bound;
  struct Case {
    std::string name;
    Json lines;
    std::string expected;  // "" for 201
  };
  const Case cases[] = {
      {"size qty at the bound", Json::array({sized(kPieceBound)}), ""},
      {"size qty over", Json::array({sized(kPieceBound + 1)}),
       "400 validation: validation error: qty must be at most 1000000000"},
      // The probe's value: its saturated line total made GET /sales/kpis answer 500.
      {"size qty 2^63-1", Json::array({sized(kMax)}), over + "qty must be at most 1000000000"},
      {"unspecified qty at the bound", Json::array({unsized(kPieceBound)}), ""},
      {"unspecified qty over", Json::array({unsized(kPieceBound + 1)}),
       over + "qty must be at most 1000000000"},
      {"unit price at the bound", Json::array({sized(1, kMoneyBoundMinor)}), ""},
      {"unit price over", Json::array({sized(1, kMoneyBoundMinor + 1)}),
       over + "unit_price_minor" + money},
      // Stored before prices were bounded at entry: named as the style's, not
      // as a member the sale never sent.
      {"a style price beyond money",
       Json::array({Json{
           {"style_id", dear}, {"colourway", "Navy"}, {"size_unspecified", true}, {"qty", 1}}}),
       over + "style PJ-02 carries a price on its Style record above 10000000000000 — correct it "
              "there first"},
      // The totals are named by the members the line sent (or the style's
      // price), never by the computed line_total_minor and total_minor.
      {"line total at the bound", Json::array({sized(kPieceBound, 1'000'000)}), ""},
      {"line total over", Json::array({sized(kPieceBound, 1'000'001)}), navy_total},
      {"line total beyond 64 bits", Json::array({sized(kPieceBound, kMoneyBoundMinor)}),
       navy_total},
      {"a style's price at the bound, twice",
       Json::array({Json{
           {"style_id", dearest}, {"colourway", "Navy"}, {"size_unspecified", true}, {"qty", 2}}}),
       over + "qty × the style's price on the line for style PJ-03 / Navy" + total_bound},
      {"order total over", Json::array({sized(1, kMoneyBoundMinor), unsized(1)}),
       over + "the order's lines (qty × unit price) must add up to at most 1000000000000000"},
  };
  for (const auto& c : cases) {
    const std::string before = written();
    ApiReply reply = create(c.lines);
    if (c.expected.empty()) {
      EXPECT_EQ(reply.status, 201) << c.name << reply.body.dump();
    } else {
      EXPECT_EQ(reply_text(reply), c.expected) << c.name;
      EXPECT_EQ(written(), before) << c.name;
    }
    expect_reads(c.name);
  }
}

TEST_F(SalesLimits, AReturnAtAndJustOverThePieceBound) {
  ws.receive(panjabi, "Navy", "M", kPieceBound);
  const int64_t id = ws.create_order(Json::array({SalesWorkspace::sized_line(
      panjabi, "Navy", R"([{"size_label": "M", "qty": 1000000000}])")}));
  ASSERT_EQ(ws.call("POST", "/api/v1/sales/orders/" + std::to_string(id) + "/confirm").status, 200);
  ws.db().execute("UPDATE sales_orders SET status = 'delivered' WHERE id = ?1", id);
  const int64_t line =
      ws.db().query_int64("SELECT id FROM sales_order_lines WHERE sales_order_id = ?1", id);
  auto give_back = [&](int64_t qty) {
    return ws.call("POST", "/api/v1/sales/orders/" + std::to_string(id) + "/returns",
                   Json{{"lines", Json::array({Json{{"line_id", line},
                                                    {"size_label", "M"},
                                                    {"qty", qty},
                                                    {"condition", "resellable"}}})}});
  };
  std::string before = written();
  for (int64_t qty : {kPieceBound + 1, kMax}) {
    EXPECT_EQ(reply_text(give_back(qty)),
              "400 validation: validation error: qty must be at most 1000000000");
    EXPECT_EQ(written(), before);
    expect_reads("return of " + std::to_string(qty));
  }
  ApiReply reply = give_back(kPieceBound);
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  EXPECT_EQ(reply.body["sales_order"]["status"], "returned");
  expect_reads("return at the bound");
  EXPECT_EQ(ws.sqlite("SELECT qty FROM stock_items;"), "1000000000\n");
}

TEST_F(SalesLimits, OrdersStoredBeyondTheBoundsStillRead) {
  // An older workspace held saturated totals and returns past any sale.
  for (int i = 0; i < 2; ++i) ws.order(1, "delivered", "cod_due", kMax, -5);
  const int64_t id = ws.create_order(Json::array({Json{
      {"style_id", panjabi}, {"colourway", "Navy"}, {"size_unspecified", true}, {"qty", 3}}}));
  ws.db().execute("UPDATE sales_orders SET status = 'delivered' WHERE id = ?1", id);
  const int64_t line =
      ws.db().query_int64("SELECT id FROM sales_order_lines WHERE sales_order_id = ?1", id);
  for (int i = 0; i < 2; ++i) {
    ws.db().execute("INSERT INTO sales_returns (sales_order_id, refund_minor) VALUES (?1, ?2)", id,
                    kMax);
    ws.db().execute(
        "INSERT INTO sales_return_lines (return_id, line_id, size_label, qty, condition) VALUES "
        "(?1, ?2, '', ?3, 'damaged')",
        ws.db().last_insert_rowid(), line, kMax);
  }
  ws.db().execute("UPDATE sales_order_lines SET qty = ?1, line_total_minor = ?1", kMax);
  expect_reads("stored beyond");
  ApiReply kpis = ws.call("GET", "/api/v1/sales/kpis");
  EXPECT_EQ(kpis.body["kpis"]["revenue_delivered_minor"], kMax);
  EXPECT_EQ(kpis.body["kpis"]["cod_outstanding_minor"], kMax);
  ApiReply document = ws.call("GET", "/api/v1/sales/orders/" + std::to_string(id));
  ASSERT_EQ(document.status, 200) << document.body.dump();
  EXPECT_EQ(document.body["sales_order"]["lines"][0]["returned_qty"], kMax);
  ApiReply through = ws.call("GET", "/api/v1/sales/sell-through");
  EXPECT_EQ(through.body["sell_through"][0]["returned_damaged"], kMax);
}

TEST_F(SalesLimits, ADocumentThatFailsAfterTheWriteTakesTheWriteBack) {
  ws.receive(panjabi, "Navy", "M", 5);
  const int64_t id = ws.create_order(Json::array(
      {SalesWorkspace::sized_line(panjabi, "Navy", R"([{"size_label": "M", "qty": 2}])")}));
  // A size label of the wrong storage class makes the order document fail to read.
  ws.db().execute("UPDATE sales_order_sizes SET size_label = CAST('M' AS BLOB)");
  const std::string before = written();
  const std::string seg = "/api/v1/sales/orders/" + std::to_string(id);
  for (const auto& [path, body] :
       {std::pair{seg + "/confirm", Json::object()}, std::pair{seg + "/cancel", Json::object()},
        std::pair{seg + "/pay", Json{{"pay_state", "bkash_paid"}}}}) {
    EXPECT_EQ(ws.call("POST", path, body).status, 500) << path;
    EXPECT_EQ(written(), before) << path;
  }
}

}  // namespace
}  // namespace loomaris::sales
