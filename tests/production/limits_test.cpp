// Values at their limits: each piece count a production request enters at and
// just over its bound, the list and the detail view answering after each with
// nothing written behind a refusal; rows stored beyond the bounds by an older
// workspace still read; and a detail view that fails after the write takes the
// write back with it.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/value_bounds.hpp"
#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;
using testing::workspace_sqlite;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

class ProductionLimits : public ::testing::Test {
 protected:
  int64_t order_in(const std::string& status) {
    const int64_t id = ws.place_direct(ws.version_id);
    ws.db().execute("UPDATE production_orders SET status = ?1, unit_cost_minor = 250 WHERE id = ?2",
                    status, id);
    return id;
  }
  int64_t first_row(int64_t order) {
    return ws.count("SELECT min(id) FROM production_quantities WHERE production_order_id = " +
                    std::to_string(order));
  }
  ApiReply quantities(int64_t id, Json rows) {
    return ws.call("POST", "/api/v1/production/orders/" + std::to_string(id) + "/quantities",
                   Json{{"quantities", std::move(rows)}});
  }
  // Every production row as the sqlite3 shell reads it.
  std::string stored() {
    return workspace_sqlite(ws.dir(),
                            "SELECT * FROM production_quantities ORDER BY id; SELECT * FROM "
                            "production_milestones ORDER BY id; SELECT * FROM production_orders "
                            "ORDER BY id; SELECT count(*) FROM audit_log; SELECT count(*) FROM "
                            "stock_items; SELECT count(*) FROM stock_movements; SELECT count(*) "
                            "FROM stock_receipts;");
  }
  // The list and the order's detail view both answer.
  void expect_reads(int64_t id, const std::string& context) {
    EXPECT_EQ(ws.call("GET", "/api/v1/production/orders").status, 200) << context;
    EXPECT_EQ(ws.order(id).status, 200) << context;
  }
  ProductionWorkspace ws;
};

TEST_F(ProductionLimits, EachPieceCountAtAndJustOverItsBound) {
  const int64_t id = order_in("placed");
  const int64_t row = first_row(id);
  struct Case {
    const char* field;
    int64_t value;
    std::string expected;  // "" for 200
  };
  const std::string over = "400 validation: validation error: ";
  const Case cases[] = {
      {"quantity", kPieceBound, ""},
      {"quantity", kPieceBound + 1, over + "quantity must be at most 1000000000"},
      {"produced_qty", kPieceBound, ""},
      {"produced_qty", kPieceBound + 1, over + "produced_qty must be at most 1000000000"},
      // The probe's value: stored, then every read of the order answered 500.
      {"produced_qty", kMax, over + "produced_qty must be at most 1000000000"},
  };
  for (const auto& c : cases) {
    const std::string context = std::string(c.field) + " " + std::to_string(c.value);
    const std::string before = stored();
    ApiReply reply = quantities(id, Json::array({Json{{"id", row}, {c.field, c.value}}}));
    if (c.expected.empty()) {
      EXPECT_EQ(reply.status, 200) << context << reply.body.dump();
    } else {
      EXPECT_EQ(reply_text(reply), c.expected) << context;
      EXPECT_EQ(stored(), before) << context;
    }
    expect_reads(id, context);
  }
  // Every row at the bound sums within 64 bits: the totals and the detail agree.
  ws.db().execute(
      "UPDATE production_quantities SET quantity = ?1, produced_qty = ?1 WHERE "
      "production_order_id = ?2",
      kPieceBound, id);
  ASSERT_EQ(quantities(id, Json::array({Json{{"id", row}, {"quantity", kPieceBound}}})).status,
            200);
  const int64_t rows =
      ws.count("SELECT count(*) FROM production_quantities WHERE production_order_id = " +
               std::to_string(id));
  ApiReply detail = ws.order(id);
  EXPECT_EQ(detail.body["quantity_total"], rows * kPieceBound);
  EXPECT_EQ(detail.body["produced_total"], rows * kPieceBound);
  EXPECT_EQ(detail.body["agreed_total_minor"], rows * kPieceBound * 250);
}

TEST_F(ProductionLimits, PlacingRefusesGridsBeyondTheBounds) {
  const std::string before = ws.written();
  auto direct = [&](Json extra) {
    Json body{{"vendor_id", ws.vendor_id}, {"version_id", ws.version_id}, {"order_kind", "bulk"}};
    body.update(extra);
    return ws.place(std::move(body));
  };
  auto row = [](int64_t colourway, const char* size, int64_t quantity) {
    return Json{{"colourway_id", colourway}, {"size_label", size}, {"quantity", quantity}};
  };
  const std::string over = "400 validation: validation error: ";
  struct Case {
    Json extra;
    std::string expected;
  };
  const Case cases[] = {
      {{{"quantity_total", kPieceBound + 1}}, over + "quantity_total must be at most 1000000000"},
      {{{"quantity_total", kMax}}, over + "quantity_total must be at most 1000000000"},
      {{{"quantities", Json::array({row(5, "M", kPieceBound + 1)})}},
       over + "the quantity for size M must be at most 1000000000"},
      {{{"quantities",
         Json::array(
             {Json{{"colourway_id", 5}, {"size_label", "S"}, {"ratio", kMax}, {"quantity", 1}}})}},
       over + "the ratio for size S must be at most 1000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reply_text(direct(c.extra)), c.expected) << c.extra.dump();
    EXPECT_EQ(ws.written(), before) << c.extra.dump();
  }
  // More rows than an order holds, refused before any is looked at.
  Json many = Json::array();
  for (int64_t i = 0; i <= kRowBound; ++i) many.push_back(row(5, "M", 1));
  EXPECT_EQ(reply_text(direct({{"quantities", std::move(many)}})),
            over + "quantities may hold at most 1000000 rows");
  EXPECT_EQ(ws.written(), before);

  // At the bounds the order is placed and reads back whole.
  ApiReply placed = direct({{"quantity_total", kPieceBound}});
  ASSERT_EQ(placed.status, 201) << placed.body.dump();
  EXPECT_EQ(placed.body["quantity_total"], kPieceBound);
  placed =
      direct({{"quantities", Json::array({row(5, "M", kPieceBound), row(7, "M", kPieceBound)})}});
  ASSERT_EQ(placed.status, 201) << placed.body.dump();
  EXPECT_EQ(placed.body["quantity_total"], 2 * kPieceBound);
}

TEST_F(ProductionLimits, RowsStoredBeyondTheBoundsStillRead) {
  // An older workspace took any 64-bit count: two rows whose sum does not fit.
  const int64_t id = order_in("in_production");
  ws.db().execute(
      "UPDATE production_quantities SET quantity = ?1, produced_qty = ?1 WHERE "
      "production_order_id = ?2",
      kMax, id);
  expect_reads(id, "stored beyond");
  ApiReply detail = ws.order(id);
  EXPECT_EQ(detail.body["produced_total"], kMax);
  // A write on the order still goes through, its totals held at the limit.
  ws.db().execute("UPDATE production_orders SET status = 'placed' WHERE id = ?1", id);
  ApiReply reply = quantities(id, Json::array({Json{{"id", first_row(id)}, {"produced_qty", 3}}}));
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["quantity_total"], kMax);
  EXPECT_EQ(reply.body["agreed_total_minor"], kMax);
  EXPECT_EQ(workspace_sqlite(ws.dir(), "SELECT quantity_total FROM production_orders WHERE id = " +
                                           std::to_string(id) + ";"),
            std::to_string(kMax) + "\n");
  // Completing it is refused whole: its receipt's totals would not fit.
  ws.db().execute("UPDATE production_orders SET status = 'shipped' WHERE id = ?1", id);
  const std::string before = stored();
  EXPECT_EQ(reply_text(ws.transition(id, Json{{"status", "completed"}, {"actor_id", 1}})),
            "400 validation: validation error: the receipt's quantities pass the largest count a "
            "total holds");
  EXPECT_EQ(stored(), before);
}

TEST_F(ProductionLimits, AViewThatFailsAfterTheWriteTakesTheWriteBack) {
  // A milestone label stored as a blob makes the detail view fail to read.
  const int64_t id = order_in("placed");
  ws.db().execute(
      "UPDATE production_milestones SET label = CAST('QC' AS BLOB) WHERE production_order_id = ?1 "
      "AND "
      "milestone_key = 'qc'",
      id);
  const std::string before = stored();
  const std::string seg = std::to_string(id);
  struct Case {
    std::string path;
    Json body;
  };
  const Case cases[] = {
      {"/quantities",
       Json{{"quantities", Json::array({Json{{"id", first_row(id)}, {"produced_qty", 4}}})}}},
      {"/milestones", Json{{"milestones", Json::array({Json{{"milestone_key", "sewing"},
                                                            {"actual_date", "2025-03-04"}}})}}},
      {"/transition", Json{{"status", "in_production"}, {"actor_id", 1}}},
      {"/qc", Json{{"stage", "inline"}, {"result", "pass"}, {"actor_id", 1}}},
  };
  for (const auto& c : cases) {
    ApiReply reply = ws.call("POST", "/api/v1/production/orders/" + seg + c.path, c.body);
    EXPECT_EQ(reply.status, 500) << c.path << reply.body.dump();
    EXPECT_EQ(stored(), before) << c.path;
  }
}

}  // namespace
}  // namespace loomaris::production
