// The sales order document through the router, on a small order written
// straight into the tables: a sized line with returns on two sizes, a sized
// line without returns, a size-unspecified line with a return, and a line
// whose style is gone.
#include <gtest/gtest.h>

#include "sales_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SalesWorkspace;

// Checks the JSON that one sales order is answered with. The rows go straight into the tables, the
// document is fetched over the API, and its members are compared with those rows. gtest builds a
// fresh fixture, and with it a fresh workspace, for each test, which is why ids can be fixed at 1.
// The cases cover returns summed over several documents, columns that stay null, texts outside the
// label tables, and the difference between an id that finds nothing and one that cannot be read.
class OrderDocument : public ::testing::Test {
 protected:
  SalesWorkspace ws;

  ApiReply read(const std::string& id) { return ws.call("GET", "/api/v1/sales/orders/" + id); }

  // Order 1: lines 1 (PJ-01 Navy, M 2 + L 3, returns M 1 and L 2), 2 (PJ-01
  // Red, S 1), 3 (KU-02 Olive, 4 pieces without a size, 1 returned), 4 (a
  // style since removed).
  void write_order() {
    int64_t pj = ws.style("PJ-01", 25.0, 1, "Panjabi");
    int64_t ku = ws.style("KU-02", 10.0, 1, "Kurta");
    int64_t gone = ws.style("GN-03", 5.0, 1, "Gone");
    // Has to be the first order of the workspace, because the rows below name sales order 1. The
    // refunded 3000 is the sum of its two returns, 2500 + 500.
    ws.order(1, "partially_returned", "cod_due", 17500, 3000);
    ws.db().execute(
        "INSERT INTO sales_order_lines (id, sales_order_id, style_id, colourway, unit_price_minor, "
        "qty, line_total_minor, size_unspecified) VALUES (1, 1, ?1, 'Navy', 2500, 5, 12500, 0), "
        "(2, 1, ?1, 'Red', 2500, 1, 2500, 0), (3, 1, ?2, 'Olive', 1000, 4, 4000, 1), "
        "(4, 1, ?3, 'Black', 500, 1, 500, 0)",
        pj, ku, gone);
    ws.db().exec(
        "INSERT INTO sales_order_sizes (id, line_id, size_label, qty) VALUES (1, 1, 'M', 2), "
        "(2, 1, 'L', 3), (3, 2, 'S', 1), (4, 4, 'M', 1);"
        "INSERT INTO sales_returns (id, sales_order_id, reason, refund_minor, actor_user_id) "
        "VALUES (1, 1, 'too small', 2500, 2), (2, 1, NULL, 500, NULL);"
        "INSERT INTO sales_return_lines (return_id, line_id, size_label, qty, condition) VALUES "
        "(1, 1, 'M', 1, 'resellable'), (1, 1, 'L', 1, 'damaged'), (2, 1, 'L', 1, 'resellable'), "
        "(2, 3, '', 1, 'damaged');"
        "PRAGMA foreign_keys = OFF; DELETE FROM styles WHERE code = 'GN-03'; "
        "PRAGMA foreign_keys = ON;");
  }
};

TEST_F(OrderDocument, ShowsLinesSizesReturnsAndLabels) {
  write_order();
  ApiReply reply = read("1");
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Json& order = reply.body["sales_order"];
  // fifteen columns, two labels, lines, returns, the invoice's file name
  EXPECT_EQ(order.size(), 20u);
  EXPECT_EQ(order["invoice_file_name"], nullptr);
  EXPECT_EQ(order["order_no"], "SO-1");
  EXPECT_EQ(order["channel_label"], "Facebook");
  EXPECT_EQ(order["pay_label"], "COD due");
  EXPECT_EQ(order["total_minor"], 17500);
  EXPECT_EQ(order["refunded_minor"], 3000);
  for (const char* key : {"customer_phone", "courier", "consignment_id", "created_by_user_id"}) {
    EXPECT_EQ(order[key], nullptr) << key;
  }

  const Json& lines = order["lines"];
  ASSERT_EQ(lines.size(), 4u);
  const Json& navy = lines[0];
  EXPECT_EQ(navy.size(), 13u);
  EXPECT_EQ(navy["style_code"], "PJ-01");
  EXPECT_EQ(navy["style_name"], "Panjabi");
  EXPECT_EQ(navy["size_unspecified"], false);
  EXPECT_EQ(navy["stock_note"], nullptr);
  // M came back once and L twice, in two different returns: 1 + (1 + 1) = 3. The sizes below split
  // the same pieces into 1 and 2.
  EXPECT_EQ(navy["returned_qty"], 3);
  EXPECT_EQ(navy["sizes"], Json::parse(R"([{"id":1,"qty":2,"returned_qty":1,"size_label":"M"},
                                            {"id":2,"qty":3,"returned_qty":2,"size_label":"L"}])"));

  EXPECT_EQ(lines[1]["returned_qty"], 0);
  EXPECT_EQ(lines[1]["sizes"][0]["returned_qty"], 0);

  // With no size rows, the returned piece can only show on the line itself, where it still counts.
  const Json& olive = lines[2];
  EXPECT_EQ(olive["size_unspecified"], true);
  EXPECT_EQ(olive["sizes"], Json::array());
  EXPECT_EQ(olive["stock_note"], "size not recorded; stock not adjusted");
  EXPECT_EQ(olive["returned_qty"], 1);

  // A line outlives its style: it stays in the list with its own colourway, and the two members
  // taken from the style turn null.
  EXPECT_EQ(lines[3]["style_code"], nullptr);
  EXPECT_EQ(lines[3]["style_name"], nullptr);
  EXPECT_EQ(lines[3]["colourway"], "Black");

  const Json& returns = order["returns"];
  ASSERT_EQ(returns.size(), 2u);
  EXPECT_EQ(returns[0]["reason"], "too small");
  EXPECT_EQ(returns[0]["actor_user_id"], 2);
  ASSERT_EQ(returns[0]["lines"].size(), 2u);
  // The return lines were inserted without ids and so number from 1 in insertion order; the
  // damaged L is the second.
  EXPECT_EQ(returns[0]["lines"][1], Json::parse(R"({"condition":"damaged","id":2,"line_id":1,
                                                  "qty":1,"return_id":1,"size_label":"L"})"));
  EXPECT_EQ(returns[1]["reason"], nullptr);
  EXPECT_EQ(returns[1]["actor_user_id"], nullptr);
  EXPECT_EQ(returns[1].size(), 7u);
}

TEST_F(OrderDocument, LabelsOfStoredTexts) {
  struct Case {
    std::string channel, pay_state, channel_label, pay_label;
  };
  const Case cases[] = {
      {"whatsapp", "bkash_paid", "WhatsApp", "bKash paid"},
      {"daraz", "showroom_cash", "Daraz", "Showroom cash"},
      {"Facebook", "COD_DUE", "Facebook", "COD_DUE"},  // outside the tables: its own label
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    int64_t id = ws.order(1, "new", "cod_due", 0);
    ws.db().execute("UPDATE sales_orders SET channel = ?1, pay_state = ?2 WHERE id = ?3", c.channel,
                    c.pay_state, id);
    ApiReply reply = read(std::to_string(id));
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["sales_order"]["channel_label"], c.channel_label) << c.channel;
    EXPECT_EQ(reply.body["sales_order"]["pay_label"], c.pay_label) << c.pay_state;
    EXPECT_EQ(reply.body["sales_order"]["lines"], Json::array());
    EXPECT_EQ(reply.body["sales_order"]["returns"], Json::array());
  }
}

TEST_F(OrderDocument, MissingOrderAndBadSegment) {
  ws.order(1, "new", "cod_due", 0);
  // 0 and -3 parse as ids and match no row, as does 2 in a workspace with one order, so these are
  // 404. x1 is no number at all and gets 400.
  for (const std::string id : {"0", "-3", "2"}) {
    ApiReply reply = read(id);
    EXPECT_EQ(reply.status, 404) << id;
    EXPECT_EQ(error_code(reply), "not_found");
    EXPECT_EQ(error_message(reply), "no sales order " + id);
  }
  ApiReply bad = read("x1");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(error_message(bad), "invalid id: x1");
}

}  // namespace
}  // namespace loomaris
