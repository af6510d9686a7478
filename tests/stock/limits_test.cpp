// Values at their limits: goods received and adjustments at and just over the
// piece bound, the stock list, the ledger, sell-through and the season review
// answering after each with nothing written behind a refusal; and balances and
// movements stored beyond the bounds by an older workspace still read.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "base/value_bounds.hpp"
#include "stock/stock_fixture.hpp"

namespace loomaris::stock {
namespace {

using testing::reply_text;
using testing::StockWorkspace;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class StockLimits : public ::testing::Test {
 protected:
  ApiReply grn(const std::string& size, int64_t qty) {
    return ws.call("POST", "/api/v1/stock/grn",
                   Json{{"season_id", 1},
                        {"style_id", style},
                        {"colourway", "Navy"},
                        {"size_label", size},
                        {"qty", qty}});
  }
  ApiReply adjust(int64_t item, int64_t delta) {
    return ws.call("POST", "/api/v1/stock/" + std::to_string(item) + "/adjust",
                   Json{{"qty_delta", delta}, {"reason", "count"}});
  }
  std::string written() {
    return ws.sqlite(
        "SELECT * FROM stock_items ORDER BY id; SELECT count(*) FROM stock_movements; SELECT "
        "count(*) FROM audit_log;");
  }
  // Every read of the stock answers.
  void expect_reads(const std::string& context) {
    const std::string first =
        std::to_string(ws.count("SELECT COALESCE(min(id), 0) FROM stock_items"));
    const std::string paths[] = {"/api/v1/stock", "/api/v1/stock?season_id=1",
                                 "/api/v1/stock/" + first + "/movements",
                                 "/api/v1/sales/sell-through", "/api/v1/rnd/review?season_id=1"};
    for (const std::string& path : paths) {
      ApiReply reply = ws.call("GET", path);
      EXPECT_EQ(reply.status, 200) << context << " " << path << " " << reply.body.dump();
    }
  }
  StockWorkspace ws;
  const int64_t style = ws.style("PJ-01");
};

TEST_F(StockLimits, ReceiptsAndAdjustmentsAtAndJustOverTheBound) {
  const std::string over = "400 validation: validation error: ";
  const std::string signed_over = over + "qty_delta must be between -1000000000 and 1000000000";
  ASSERT_EQ(grn("M", kPieceBound).status, 201);
  ASSERT_EQ(grn("L", 1).status, 201);
  const int64_t m = ws.count("SELECT id FROM stock_items WHERE size_label = 'M'");
  const int64_t l = ws.count("SELECT id FROM stock_items WHERE size_label = 'L'");
  struct Case {
    std::string name;
    std::function<ApiReply()> send;
    std::string expected;  // "" for 2xx
  };
  const Case cases[] = {
      {"grn over", [&] { return grn("S", kPieceBound + 1); },
       over + "qty must be at most 1000000000"},
      {"grn 2^63-1", [&] { return grn("S", kMax); }, over + "qty must be at most 1000000000"},
      {"adjust up at the bound", [&] { return adjust(l, kPieceBound); }, ""},
      {"adjust up over", [&] { return adjust(l, kPieceBound + 1); }, signed_over},
      {"adjust down at the bound", [&] { return adjust(m, -kPieceBound); }, ""},
      {"adjust down over", [&] { return adjust(m, -kPieceBound - 1); }, signed_over},
      // The probe's pair: each fitted a balance, their sum over the style did not.
      {"the probe's first", [&] { return adjust(m, 9223372036854775000); }, signed_over},
      {"the probe's second", [&] { return adjust(l, 9223372036854775000); }, signed_over},
  };
  for (const auto& c : cases) {
    const std::string before = written();
    ApiReply reply = c.send();
    if (c.expected.empty()) {
      EXPECT_LT(reply.status, 300) << c.name << reply.body.dump();
    } else {
      EXPECT_EQ(reply_text(reply), c.expected) << c.name;
      EXPECT_EQ(written(), before) << c.name;
    }
    expect_reads(c.name);
  }
  EXPECT_EQ(ws.sqlite("SELECT size_label, qty FROM stock_items ORDER BY id;"),
            "M|0\nL|1000000001\n");
}

TEST_F(StockLimits, BalancesStoredBeyondTheBoundsStillRead) {
  // An older workspace took the probe's two adjustments: two items of one
  // style, each holding almost the largest count, their ledgers to match.
  for (const char* size : {"M", "L"}) {
    ws.db().execute(
        "INSERT INTO stock_items (season_id, style_id, colourway, size_label, qty, opening_qty) "
        "VALUES (1, ?1, 'Navy', ?2, ?3, ?3)",
        style, size, int64_t{9223372036854775000});
    ws.db().execute(
        "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, reason) VALUES (?1, 'grn', "
        "?2, NULL), (?1, 'sale', -1, NULL), (?1, 'sale', ?3, NULL)",
        ws.db().last_insert_rowid(), int64_t{9223372036854775000},
        std::numeric_limits<int64_t>::min());
  }
  expect_reads("stored beyond");
  ApiReply through = ws.call("GET", "/api/v1/sales/sell-through");
  const Json& row = through.body["sell_through"][0];
  EXPECT_EQ(row["received"], kMax);
  EXPECT_EQ(row["on_hand"], kMax);
  EXPECT_EQ(row["sold"], kMax);
  ApiReply review = ws.call("GET", "/api/v1/rnd/review?season_id=1");
  EXPECT_EQ(review.body["review"]["totals"]["received"], kMax);
  // A further receipt into a full item is refused, not wrapped.
  EXPECT_EQ(reply_text(grn("M", kPieceBound)),
            "400 validation: validation error: stock of colourway Navy, size M would pass the "
            "largest count a balance holds");
}

}  // namespace
}  // namespace loomaris::stock
