// Returns through the router: which pieces go back into stock, the state a
// return leaves, the refunded total and its bound, the returns list, and
// every refusal with its text and nothing written. The ledger and the order
// rows are read with the sqlite3 shell.
#include <gtest/gtest.h>

#include "sales_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SalesWorkspace;

// A shipped order SO-1 of PJ-01 Navy M 2 and L 1 (line 1, 25.00 a piece)
// and 4 Kurtas in Sand sold without a size (line 2, 2.50 a piece): 85.00 in all.
class Returns : public ::testing::Test {
 protected:
  // Declaration order matters here, because the members initialise from top to bottom and
  // ship_order() reads ws, pj and ku. GoogleTest builds a new fixture for each test, and the
  // literal ids in the paths, bodies and SQL count on the order being 1 and its lines being 1 and
  // 2.
  SalesWorkspace ws;
  int64_t pj = ws.style("PJ-01", 25.0);
  int64_t ku = ws.style("KU-02", 2.5, 1, "Kurta");
  int64_t order = ship_order();

  // Receives exactly the pieces it sells, so shipping leaves both Navy items at 0 and a balance
  // above that in a test comes from a return. Failures throw because this runs inside a member
  // initialiser and returns a value, where a fatal ASSERT cannot be used.
  int64_t ship_order() {
    ws.receive(pj, "Navy", "M", 2);
    ws.receive(pj, "Navy", "L", 1);
    int64_t id = ws.create_order(Json::array(
        {SalesWorkspace::sized_line(pj, "Navy",
                                    R"([{"size_label":"M","qty":2},{"size_label":"L","qty":1}])"),
         {{"style_id", ku}, {"colourway", "Sand"}, {"size_unspecified", true}, {"qty", 4}}}));
    // Both steps are needed before a return can be recorded: the refusal table below shows a new
    // and a confirmed order turned away with 409.
    for (const char* step : {"confirm", "ship"}) {
      ApiReply reply =
          ws.call("POST", "/api/v1/sales/orders/" + std::to_string(id) + "/" + step, std::nullopt);
      if (reply.status != 200) throw std::runtime_error(step);
    }
    return id;
  }
  // The id is text so that a case can put a malformed one such as "x" into the path. A body of
  // nullopt stands for a request without one, which differs from an empty object.
  ApiReply record(std::optional<Json> body, const std::string& id = "1") {
    return ws.call("POST", "/api/v1/sales/orders/" + id + "/returns", std::move(body));
  }
  // A null size leaves size_label out of the line, while "" sends the key with an empty value. The
  // tests use both forms to name no size.
  static Json piece(int64_t line, const char* size, int64_t qty, const char* condition) {
    Json out = {{"line_id", line}, {"qty", qty}, {"condition", condition}};
    if (size) out["size_label"] = size;
    return out;
  }
  // Without a second argument the request still carries refund_minor, as 0. A test that needs the
  // key absent builds its body by hand.
  static Json body(Json lines, int64_t refund = 0) {
    return {{"lines", std::move(lines)}, {"refund_minor", refund}};
  }
  std::string order_row() {
    return ws.sqlite("SELECT status, refunded_minor, pay_state FROM sales_orders WHERE id = 1");
  }
  // Lists each stock item without a filter, so an item wrongly created for the unsized Sand pieces
  // would show up as an extra row. Ordering by id gives M before L, the order in which they were
  // received.
  std::string balances() {
    return ws.sqlite("SELECT size_label || ' ' || qty FROM stock_items ORDER BY id");
  }
  // The return rows, the ledger, the order row and the sales audit rows.
  std::string written() {
    // Puts everything into one row so that a test can compare a single string before and after a
    // refusal. Including updated_at reveals an order row that was touched even when its status and
    // refund stayed the same.
    return ws.sqlite(
        "SELECT (SELECT count(*) FROM sales_returns), (SELECT count(*) FROM sales_return_lines), "
        "(SELECT count(*) FROM stock_movements), (SELECT group_concat(qty, ',') FROM "
        "stock_items), (SELECT status || ':' || refunded_minor || ':' || updated_at FROM "
        "sales_orders WHERE id = 1), (SELECT count(*) FROM audit_log WHERE action LIKE 'sales.%')");
  }
};

TEST_F(Returns, ResellableSizedPiecesGoBackIntoStockAndTheStateFollows) {
  struct Step {
    const char* name;
    Json body;
    const char* order_row;  // status|refunded_minor|pay_state after the return
    const char* balances;   // Navy M, Navy L
  };
  // The steps build on one another and cannot be reordered without new expectations. They bring
  // back 1 + 1 + 3 + 1 + 1 = 7 pieces, which is the 2 M, 1 L and 4 unsized that were sold, so the
  // state turns to returned at the fifth step and not before.
  const Step steps[] = {
      {"one M resellable", body(Json::array({piece(1, "M", 1, "resellable")}), 2500),
       "partially_returned|2500|cod_due\n", "M 1\nL 0\n"},
      {"the other M damaged", body(Json::array({piece(1, "M", 1, "damaged")})),
       "partially_returned|2500|cod_due\n", "M 1\nL 0\n"},
      {"unsized pieces, resellable, never restocked",
       body(Json::array({piece(2, nullptr, 3, "resellable")}), 500),
       "partially_returned|3000|cod_due\n", "M 1\nL 0\n"},
      {"an empty size label names no size", body(Json::array({piece(2, "", 1, "damaged")})),
       "partially_returned|3000|cod_due\n", "M 1\nL 0\n"},
      {"the last L brings every piece back", body(Json::array({piece(1, "L", 1, "resellable")})),
       "returned|3000|cod_due\n", "M 1\nL 1\n"},
  };
  int64_t id = 0;
  for (const Step& s : steps) {
    // Each step is accepted and the return table starts empty, so the return's id equals the
    // step's position. The ASSERT on the status ends the test at the first refusal, since later
    // steps rely on the earlier returns.
    ++id;
    Json b = s.body;
    // Naming the actor lets the ledger check below find user 2 in its last column.
    b["actor_id"] = SalesWorkspace::kShowroomStaff;
    b["reason"] = s.name;
    ApiReply reply = record(b);
    ASSERT_EQ(reply.status, 201) << s.name << reply.body.dump();
    EXPECT_EQ(reply.body["sales_return_id"], id) << s.name;
    EXPECT_EQ(order_row(), s.order_row) << s.name;
    EXPECT_EQ(balances(), s.balances) << s.name;
  }
  // Two of the five returns reach the ledger, those that are both sized and resellable: return 1
  // puts one piece into item 1 (M) and return 5 puts one into item 2 (L). The damaged M and the
  // unsized pieces leave no restock movement.
  EXPECT_EQ(ws.sqlite("SELECT stock_item_id, qty_delta, sales_order_id, sales_return_id, "
                      "actor_user_id FROM stock_movements WHERE kind = 'return_restock'"),
            "1|1|1|1|2\n2|1|1|5|2\n");
  // The brackets make an empty label visible and tell it from NULL, which would turn the whole
  // concatenation into NULL. Return 3 left the key out and return 4 sent "", yet both are stored
  // as an empty label.
  EXPECT_EQ(ws.sqlite("SELECT return_id, line_id, '[' || size_label || ']', qty, condition FROM "
                      "sales_return_lines ORDER BY id"),
            "1|1|[M]|1|resellable\n2|1|[M]|1|damaged\n3|2|[]|3|resellable\n4|2|[]|1|damaged\n"
            "5|1|[L]|1|resellable\n");
  // The status in the audit detail is the one the order has after the return, not the shipped
  // state it started from.
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'sales.return_recorded' "
                      "ORDER BY id LIMIT 1"),
            "{\"order_no\":\"SO-1\",\"refund_minor\":2500,\"sales_order_id\":1,"
            "\"sales_return_id\":1,\"status\":\"partially_returned\"}\n");

  ApiReply list = ws.call("GET", "/api/v1/sales/orders/1/returns");
  ASSERT_EQ(list.status, 200);
  // The size is asserted fatally because the next checks index into the list. It runs from the
  // oldest return to the newest, so index 2 is the third step with its refund of 500.
  ASSERT_EQ(list.body["returns"].size(), 5u);
  EXPECT_EQ(list.body["returns"][0]["lines"][0]["size_label"], "M");
  EXPECT_EQ(list.body["returns"][2]["refund_minor"], 500);
  // A returned order takes no more returns.
  ApiReply more = record(body(Json::array({piece(2, nullptr, 1, "damaged")})));
  // All four unsized pieces are already back, so this request would also be an over-return. The
  // expected text shows that the order's state is tested before the quantities.
  EXPECT_EQ(error_message(more),
            "invalid status transition: order SO-1 is returned — a return is recorded against a "
            "shipped or delivered order");
}

// One request with 2 + 1 + 4 = 7 pieces takes the order from shipped to returned without passing
// through partially_returned.
TEST_F(Returns, EverythingBackAtOnceMovesStraightToReturned) {
  ApiReply reply =
      record(body(Json::array({piece(1, "M", 2, "resellable"), piece(1, "L", 1, "damaged"),
                               piece(2, nullptr, 4, "damaged")})));
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  EXPECT_EQ(reply.body["sales_order"]["status"], "returned");
  // Damaged pieces count as returned as well: 2 M resellable and 1 L damaged make 3 on the first
  // line, while the stock balance below gains just the two M.
  EXPECT_EQ(reply.body["sales_order"]["lines"][0]["returned_qty"], 3);
  EXPECT_EQ(balances(), "M 2\nL 0\n");
}

TEST_F(Returns, RefundsNeverPassTheOrderTotal) {
  struct Step {
    const char* name;
    Json refund;  // null: the body has none
    int status;
    const char* refunded;  // refunded_minor afterwards
    const char* message;
  };
  // The refunds add up from step to step against a total of 8500. After 6000 there are 2500 left,
  // so 2501 is refused and 2500 is accepted. The last case adds INT64_MAX to 8500, which does not
  // fit in 64 bits, so the bound has to hold without the sum wrapping to a negative number.
  const Step steps[] = {
      {"most of it", 6000, 201, "6000\n", ""},
      {"one more than is left", 2501, 400, "6000\n",
       "validation error: over-refund: 60 of the order's 85 already refunded; 25.01 more "
       "cannot"},
      {"no refund still passes", Json(), 201, "6000\n", ""},
      {"exactly what is left", 2500, 201, "8500\n", ""},
      {"a fraction counts as none", 12.5, 201, "8500\n", ""},
      {"a text counts as none", "500", 201, "8500\n", ""},
      {"one more after the whole total", 1, 400, "8500\n",
       "validation error: over-refund: 85 of the order's 85 already refunded; 0.01 more cannot"},
      {"past the 64-bit range with it", INT64_MAX, 400, "8500\n",
       "validation error: over-refund: 85 of the order's 85 already refunded; "
       "92,233,720,368,547,758.07 more cannot"},
  };
  // Counts accepted returns, since refused ones use up no piece. Five steps are accepted, taking
  // the four unsized pieces and one M. The second M is still out for the last two steps, so their
  // refusal comes from the refund and not from the quantity.
  int accepted = 0;
  for (const Step& s : steps) {
    // The four unsized pieces, then one M: the order stays partially returned.
    Json piece_back = accepted < 4 ? piece(2, nullptr, 1, "damaged") : piece(1, "M", 1, "damaged");
    Json b = {{"lines", Json::array({piece_back})}};
    // A null refund leaves the key out of the body instead of sending a JSON null.
    if (!s.refund.is_null()) b["refund_minor"] = s.refund;
    // The snapshot is taken anew for each step because the accepted steps in between change it.
    std::string before = written();
    ApiReply reply = record(b);
    EXPECT_EQ(reply.status, s.status) << s.name << reply.body.dump();
    EXPECT_EQ(ws.sqlite("SELECT refunded_minor FROM sales_orders"), s.refunded) << s.name;
    if (s.status == 201) {
      ++accepted;
    } else {
      EXPECT_EQ(error_message(reply), s.message) << s.name;
      EXPECT_EQ(written(), before) << s.name;
    }
  }
  // Revenue of delivered orders never goes below zero on a refunded order.
  ws.db().exec("UPDATE sales_orders SET status = 'partially_returned'");
  EXPECT_EQ(ws.call("GET", "/api/v1/sales/kpis").body["kpis"]["revenue_delivered_minor"], 0);
}

TEST_F(Returns, RefusalsWithTheirTextsAndNothingWritten) {
  // This return sets up the "1 of 2 pieces of size M" in the over-return texts. It is damaged and
  // carries no refund, so stock stays at 0 and the refund bound still starts from 0 of 85.
  ASSERT_EQ(record(body(Json::array({piece(1, "M", 1, "damaged")}))).status, 201);
  // These rows go straight into the table and take the next free ids, so they become 2, 3 and 4
  // after the shipped order.
  ws.order(1, "new", "cod_due", 100);        // SO-2
  ws.order(1, "confirmed", "cod_due", 100);  // SO-3
  ws.order(1, "cancelled", "cod_due", 100);  // SO-4
  const std::string v = "validation error: ";
  // Apart from the actor this body would be accepted, as one M is still out, so the 403 comes from
  // the role alone.
  Json designer = body(Json::array({piece(1, "M", 1, "damaged")}));
  designer["actor_id"] = SalesWorkspace::kDesigner;
  // Has two faults at once, a negative refund and no lines, so the text that comes back shows
  // which check runs first.
  Json late_empty = body(Json::array(), -1);
  struct Case {
    const char* name;
    std::string id;
    std::optional<Json> body;
    int status;
    const char* code;
    std::string message;
  };
  // Many rows carry a second fault to pin the order of the checks. Empty lines sent with a bad id,
  // an unknown actor, a missing order or a wrong state still report that earlier problem. The
  // refund comes next, then empty lines, then duplicates across the whole request, and after them
  // the tests of a single line. Changing that order in the handler changes the texts expected
  // here.
  const Case cases[] = {
      {"bad id", "x", body(Json::array()), 400, "validation", "invalid id: x"},
      {"body an array", "1", Json::array(), 400, "validation",
       "request body must be a JSON object"},
      {"no body", "1", std::nullopt, 400, "validation", "request body must be a JSON object"},
      {"lines missing", "1", Json::object(), 400, "validation",
       "a return carries its lines under 'lines'"},
      {"lines an object", "1", Json{{"lines", Json::object()}}, 400, "validation",
       "a return carries its lines under 'lines'"},
      {"line not an object", "1", body(Json::array({1})), 400, "validation",
       "each return line is an object"},
      {"line id as text", "1", body(Json::array({{{"line_id", "1"}, {"qty", 1}}})), 400,
       "validation", "missing or non-integer field: line_id"},
      {"qty missing", "1", body(Json::array({{{"line_id", 1}}})), 400, "validation",
       "missing or non-integer field: qty"},
      {"condition blank", "1", body(Json::array({piece(1, "M", 1, "  ")})), 400, "validation",
       "missing or empty field: condition"},
      {"unknown actor", "1", Json{{"lines", Json::array()}, {"actor_id", 99}}, 404, "not_found",
       "user not found: id 99"},
      {"designer", "1", designer, 403, "forbidden",
       "forbidden: sara (Designer) cannot edit orders — the core grants order edits to the CEO, "
       "the Project Manager, the Merchandiser and Showroom Staff"},
      {"no order", "99", body(Json::array()), 404, "not_found", "sales order not found: id 99"},
      {"new order", "2", body(Json::array()), 409, "invalid_transition",
       "invalid status transition: order SO-2 is new — a return is recorded against a shipped or "
       "delivered order"},
      {"confirmed order", "3", body(Json::array()), 409, "invalid_transition",
       "invalid status transition: order SO-3 is confirmed — a return is recorded against a "
       "shipped or delivered order"},
      {"cancelled order", "4", body(Json::array()), 409, "invalid_transition",
       "invalid status transition: order SO-4 is cancelled — a return is recorded against a "
       "shipped or delivered order"},
      {"negative refund before the empty lines", "1", late_empty, 400, "validation",
       v + "a refund cannot be negative"},
      {"refund past the total", "1", body(Json::array({piece(1, "M", 1, "damaged")}), 8501), 400,
       "validation", v + "over-refund: 0 of the order's 85 already refunded; 85.01 more cannot"},
      {"empty lines", "1", body(Json::array()), 400, "validation",
       v + "a return names the lines and sizes that came back"},
      {"same line and size twice, before any other line test", "1",
       body(Json::array({piece(1, "L", 0, "resellable"), piece(1, "M", 1, "resellable"),
                         piece(1, "M", 1, "damaged")})),
       400, "validation",
       v + "this return names the same line and size twice — if part came back resellable and "
           "part damaged, record them as two returns"},
      {"qty 0", "1", body(Json::array({piece(1, "L", 0, "damaged")})), 400, "validation",
       v + "a return line's quantity is at least 1"},
      {"condition with a capital", "1", body(Json::array({piece(1, "L", 1, "Resellable")})), 400,
       "validation", v + "a return line's condition is resellable or damaged"},
      {"condition with a space", "1", body(Json::array({piece(1, "L", 1, "damaged ")})), 400,
       "validation", v + "a return line's condition is resellable or damaged"},
      {"line of another order", "1", body(Json::array({piece(7, "L", 1, "damaged")})), 400,
       "validation", v + "return line 7 is not a line of order SO-1"},
      {"a size for an unsized line", "1", body(Json::array({piece(2, "M", 1, "damaged")})), 400,
       "validation",
       v + "this line was sold without a recorded size — its return names no size either"},
      {"lower-case size", "1", body(Json::array({piece(1, "m", 1, "damaged")})), 400, "validation",
       v + "size m was not sold on this line"},
      {"no size on a sized line", "1", body(Json::array({piece(1, nullptr, 1, "damaged")})), 400,
       "validation", v + "size  was not sold on this line"},
      {"more M than are left", "1", body(Json::array({piece(1, "M", 2, "resellable")})), 400,
       "validation", v + "over-return: 1 of 2 pieces of size M already came back; 2 more cannot"},
      {"more unsized than were sold", "1", body(Json::array({piece(2, nullptr, 5, "damaged")})),
       400, "validation",
       v + "over-return: 0 of 4 pieces of this line already came back; 5 more cannot"},
      {"a later line over the limit after a good one", "1",
       body(Json::array({piece(1, "L", 1, "resellable"), piece(1, "M", 2, "resellable")})), 400,
       "validation", v + "over-return: 1 of 2 pieces of size M already came back; 2 more cannot"},
  };
  // One snapshot serves the whole table because no case may write, which also keeps the cases
  // independent of each other.
  const std::string before = written();
  for (const Case& c : cases) {
    ApiReply reply = record(c.body, c.id);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  // This matters most for the last case, whose first line, one resellable L, is valid by itself:
  // neither its return row nor its restock may remain once the second line is refused.
  EXPECT_EQ(written(), before);
  // Has to follow the loop, since a switched-off module refuses the request before the texts above
  // could appear. The body is one that would otherwise pass, as the L has not come back yet.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('orders-sales', 1)");
  EXPECT_EQ(error_code(record(body(Json::array({piece(1, "L", 1, "damaged")})))),
            "module_switched_off");
  // The same snapshot still fits because written() does not look at module_settings.
  EXPECT_EQ(written(), before);
}

// Tells apart three outcomes: an order without returns gives 200 and an empty array, an unknown id
// gives 404, and an id that is not a number gives 400.
TEST_F(Returns, TheListOfAnOrderWithoutReturnsAndOfNoOrder) {
  ApiReply empty = ws.call("GET", "/api/v1/sales/orders/1/returns");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, Json::parse(R"({"returns":[]})"));
  ApiReply missing = ws.call("GET", "/api/v1/sales/orders/9/returns");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(error_message(missing), "sales order not found: id 9");
  EXPECT_EQ(ws.call("GET", "/api/v1/sales/orders/a/returns").status, 400);
}

}  // namespace
}  // namespace loomaris
