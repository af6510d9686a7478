// Sales order states and payment through the router: confirming takes stock
// size by size or nothing at all, cancelling gives it back, shipping and
// delivering only move the state, the pay state is its own track. The ledger
// and the order rows are read with the sqlite3 shell.
#include <gtest/gtest.h>

#include "sales_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SalesWorkspace;

// A workspace with two priced styles; a case that needs a clean ledger makes its own.
struct Shop {
  // Must stay declared before pj and ku: members are initialised in declaration order, and both
  // call ws.style.
  SalesWorkspace ws;
  int64_t pj = ws.style("PJ-01", 25.0);
  int64_t ku = ws.style("KU-02", 2.5, 1, "Kurta");

  ApiReply post(int64_t order, const std::string& step, std::optional<Json> body = std::nullopt) {
    return ws.call("POST", "/api/v1/sales/orders/" + std::to_string(order) + "/" + step,
                   std::move(body));
  }
  // Navy M 2 and L 1 of PJ-01, Olive S 3 of KU-02, and 4 Kurtas sold without a size.
  int64_t three_line_order() {
    // Three size rows, so confirming writes three sale movements in this order: -2, -1 and -3. The
    // four Sand pieces have no size row and never reach the stock tables. Creating the order
    // succeeds even when stock is short; the shortage shows at confirm.
    return ws.create_order(Json::array(
        {SalesWorkspace::sized_line(pj, "Navy", R"([{"size_label":"M","qty":2},
                                                    {"size_label":"L","qty":1}])"),
         SalesWorkspace::sized_line(ku, "Olive", R"([{"size_label":"S","qty":3}])"),
         {{"style_id", ku}, {"colourway", "Sand"}, {"size_unspecified", true}, {"qty", 4}}}));
  }
  std::string balances() {
    // Sorted by item id, which follows the order in which a test first received the sizes, so the
    // expected texts depend on the order of the receive calls.
    return ws.sqlite(
        "SELECT colourway || ' ' || size_label || ' ' || qty FROM stock_items ORDER BY id");
  }
  std::string ledger() {
    // The grn rows are left out so that the text holds what the order did. quote() prints a
    // missing order or actor as NULL, where the shell would print nothing.
    return ws.sqlite(
        "SELECT stock_item_id, kind, qty_delta, quote(sales_order_id), quote(actor_user_id) FROM "
        "stock_movements WHERE kind <> 'grn' ORDER BY id");
  }
  // The order rows, the ledger and the sales audit rows, for "nothing written".
  std::string written() {
    // Taken before and after refused requests and compared as text. Counting the movements as well
    // as summing them catches a pair that cancels out, such as -2 and +2. COALESCE gives 0 for an
    // empty ledger, where SUM alone gives NULL.
    return ws.sqlite(
        "SELECT group_concat(id || ':' || status || ':' || pay_state || ':' || updated_at, ',') "
        "FROM sales_orders; SELECT count(*), COALESCE(SUM(qty_delta), 0) FROM stock_movements; "
        "SELECT group_concat(qty, ',') FROM stock_items; "
        "SELECT count(*) FROM audit_log WHERE action LIKE 'sales.%'");
  }
};

// Inheriting from Shop lets the TEST_F bodies use ws, pj, ku and the helpers by bare name. gtest
// constructs the fixture anew for each test, so item and order ids start at 1 again.
class OrderStates : public ::testing::Test, protected Shop {};

TEST_F(OrderStates, ConfirmTakesEverySizeRowAndLeavesUnsizedPiecesAlone) {
  ws.receive(pj, "Navy", "M", 5);
  ws.receive(pj, "Navy", "L", 1);  // exactly what is asked for: goes to 0
  ws.receive(ku, "Olive", "S", 3);
  int64_t order = three_line_order();
  ApiReply reply = post(order, "confirm", Json{{"actor_id", SalesWorkspace::kShowroomStaff}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["sales_order"]["status"], "confirmed");
  EXPECT_EQ(balances(), "Navy M 3\nNavy L 0\nOlive S 0\n");
  // One row per size: item, kind, pieces, order, user. The Sand pieces leave no trace here and
  // none in the balances above.
  EXPECT_EQ(ledger(), "1|sale|-2|1|2\n2|sale|-1|1|2\n3|sale|-3|1|2\n");
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = "
                      "'sales.order_confirmed'"),
            "2|{\"order_no\":\"SO-1\",\"sales_order_id\":1}\n");
}

// Has a suite name of its own, since gtest does not allow TEST and TEST_F in one suite. Each case
// builds its own Shop, so the order is SO-1 in both messages and stock from the case before cannot
// fill the gap.
TEST(OrderStatesLedger, ConfirmIsAllOrNothing) {
  struct Case {
    const char* name;
    int64_t olive_s;  // pieces of KU-02 Olive S received; 0 leaves the item unmade
    const char* message;
  };
  const Case cases[] = {
      {"one short", 2,
       "validation error: not enough stock to confirm SO-1: style KU-02 (Kurta), colourway Olive, "
       "size S — 2 available, 3 requested. Nothing was consumed; receive or produce the missing "
       "pieces, or reduce the order."},
      {"no item at all", 0,
       "validation error: not enough stock to confirm SO-1: style KU-02 (Kurta), colourway Olive, "
       "size S — 0 available, 3 requested. Nothing was consumed; receive or produce the missing "
       "pieces, or reduce the order."},
  };
  for (const Case& c : cases) {
    Shop s;
    s.ws.receive(s.pj, "Navy", "M", 5);  // the lines before the short one could be taken
    s.ws.receive(s.pj, "Navy", "L", 4);
    // With 0 the item is never created, and the refusal must still report 0 available rather than
    // fail on the missing row.
    if (c.olive_s > 0) s.ws.receive(s.ku, "Olive", "S", c.olive_s);
    int64_t order = s.three_line_order();
    std::string before = s.written();
    ApiReply reply = s.post(order, "confirm");
    EXPECT_EQ(reply.status, 400) << c.name;
    EXPECT_EQ(error_code(reply), "validation") << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
    // Navy M and L had enough pieces, 5 for 2 and 4 for 1. Had either been taken and kept, the
    // ledger count and the balances would differ here.
    EXPECT_EQ(s.written(), before) << c.name;
    EXPECT_EQ(s.ws.sqlite("SELECT status FROM sales_orders"), "new\n") << c.name;
  }
}

// Nothing was ever received, yet confirm answers 200: pieces without a size are not checked
// against stock. The count takes in movements of every kind, so 0 also rules out a reversal for an
// order that took nothing.
TEST_F(OrderStates, AnOrderOfUnsizedLinesConfirmsAndCancelsWithoutMovements) {
  int64_t order = ws.create_order(Json::array(
      {{{"style_id", ku}, {"colourway", "Sand"}, {"size_unspecified", true}, {"qty", 4}}}));
  ASSERT_EQ(post(order, "confirm").status, 200);
  ASSERT_EQ(post(order, "cancel").status, 200);
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM stock_movements; SELECT status FROM sales_orders"),
            "0\ncancelled\n");
}

TEST(OrderStatesLedger, CancellingGivesBackWhatConfirmationTook) {
  for (const char* moved : {"confirmed", "shipped"}) {
    Shop s;
    s.ws.receive(s.pj, "Navy", "M", 5);
    s.ws.receive(s.pj, "Navy", "L", 1);
    s.ws.receive(s.ku, "Olive", "S", 7);
    int64_t order = s.three_line_order();
    ASSERT_EQ(s.post(order, "confirm").status, 200) << moved;
    EXPECT_EQ(s.balances(), "Navy M 3\nNavy L 0\nOlive S 4\n") << moved;
    // The comparison goes through std::string because == between a const char* and a literal
    // compares addresses, not text.
    if (std::string(moved) == "shipped") {
      ASSERT_EQ(s.post(order, "ship").status, 200);
    }
    // Another movement in between stays in the balance.
    s.ws.receive(s.ku, "Olive", "S", 1);
    ApiReply reply = s.post(order, "cancel", Json{{"actor_id", SalesWorkspace::kCeo}});
    ASSERT_EQ(reply.status, 200) << moved << reply.body.dump();
    EXPECT_EQ(reply.body["sales_order"]["status"], "cancelled") << moved;
    // Olive S runs 7 - 3 + 1 + 3 = 8. Restoring the balance from before the confirmation would
    // give 7 and lose the piece received in between, so the reversal must add to the present
    // balance.
    EXPECT_EQ(s.balances(), "Navy M 5\nNavy L 1\nOlive S 8\n") << moved;
    // Each sale row is kept and answered by a reversal of the opposite sign on the same item and
    // order. The confirm was posted without an actor, hence NULL, while the reversals carry the
    // CEO, user 1.
    EXPECT_EQ(s.ledger(),
              "1|sale|-2|1|NULL\n2|sale|-1|1|NULL\n3|sale|-3|1|NULL\n"
              "1|sale_reversal|2|1|1\n2|sale_reversal|1|1|1\n3|sale_reversal|3|1|1\n")
        << moved;
    EXPECT_EQ(s.ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = "
                          "'sales.order_cancelled'"),
              "1|{\"order_no\":\"SO-1\",\"sales_order_id\":1}\n")
        << moved;
  }
}

TEST_F(OrderStates, ShipThenDeliverMoveOnlyTheState) {
  ws.receive(pj, "Navy", "M", 2);
  int64_t order =
      ws.create_order(Json::array({SalesWorkspace::sized_line(pj, "Navy", R"([{"size_label":"M",
                                                                              "qty":2}])")}));
  ASSERT_EQ(post(order, "confirm").status, 200);
  const std::string stock = balances();
  ws.db().exec("UPDATE sales_orders SET updated_at = '2020-01-01 00:00:00'");
  ApiReply shipped = post(order, "ship", Json{{"actor_id", SalesWorkspace::kShowroomStaff}});
  ASSERT_EQ(shipped.status, 200);
  EXPECT_EQ(shipped.body["sales_order"]["status"], "shipped");
  EXPECT_EQ(ws.sqlite("SELECT updated_at > '2020-01-01' FROM sales_orders"), "1\n");
  ApiReply delivered = post(order, "deliver");
  ASSERT_EQ(delivered.status, 200);
  EXPECT_EQ(delivered.body["sales_order"]["status"], "delivered");
  EXPECT_EQ(balances(), stock);
  // One audit row per move, with both states in its detail. Delivering was posted without an
  // actor, so its user is NULL. The expected text relies on the detail's keys coming out in
  // alphabetical order.
  EXPECT_EQ(ws.sqlite("SELECT quote(user_id), detail FROM audit_log WHERE action = "
                      "'sales.order_moved' ORDER BY id"),
            "2|{\"from\":\"confirmed\",\"order_no\":\"SO-1\",\"sales_order_id\":1,\"to\":"
            "\"shipped\"}\nNULL|{\"from\":\"shipped\",\"order_no\":\"SO-1\",\"sales_order_id\":1,"
            "\"to\":\"delivered\"}\n");
}

TEST_F(OrderStates, MovesTheOrderBookDoesNotAllow) {
  const std::string t = "invalid status transition: ";
  struct Case {
    const char* status;
    const char* step;
    const char* message;  // after "order SO-n "
  };
  // Ship and deliver go one step at a time, so both skipping from confirmed to delivered and
  // repeating a state are refused. Shipped with a capital cannot be cancelled although shipped
  // can, because the stored status is matched exactly.
  const Case cases[] = {
      {"confirmed", "confirm", "is confirmed — only a new order can be confirmed"},
      {"cancelled", "confirm", "is cancelled — only a new order can be confirmed"},
      {"new", "ship",
       "cannot move from new to shipped — the order book runs new → confirmed → shipped → "
       "delivered"},
      {"shipped", "ship",
       "cannot move from shipped to shipped — the order book runs new → confirmed → shipped → "
       "delivered"},
      {"confirmed", "deliver",
       "cannot move from confirmed to delivered — the order book runs new → confirmed → shipped → "
       "delivered"},
      {"delivered", "deliver",
       "cannot move from delivered to delivered — the order book runs new → confirmed → shipped "
       "→ delivered"},
      {"delivered", "cancel",
       "is delivered — a delivered or closed order cannot be cancelled; record a return instead"},
      {"partially_returned", "cancel",
       "is partially_returned — a delivered or closed order cannot be cancelled; record a return "
       "instead"},
      {"returned", "cancel",
       "is returned — a delivered or closed order cannot be cancelled; record a return instead"},
      {"cancelled", "cancel",
       "is cancelled — a delivered or closed order cannot be cancelled; record a return instead"},
      {"Shipped", "cancel",
       "is Shipped — a delivered or closed order cannot be cancelled; record a return instead"},
  };
  // Inserted in table order into an empty workspace, so the nth case owns order n, named SO-n. The
  // loop below counts id in step with this; creating another order first would shift every
  // message.
  for (const Case& c : cases) ws.order(1, c.status, "cod_due", 5000);
  const std::string before = written();
  int64_t id = 0;
  for (const Case& c : cases) {
    ++id;
    ApiReply reply = post(id, c.step);
    EXPECT_EQ(reply.status, 409) << c.status << " " << c.step;
    EXPECT_EQ(error_code(reply), "invalid_transition") << c.status << " " << c.step;
    EXPECT_EQ(error_message(reply), t + "order SO-" + std::to_string(id) + " " + c.message);
  }
  EXPECT_EQ(written(), before);
}

TEST_F(OrderStates, PayStateIsItsOwnTrack) {
  // Payment is accepted after delivery and even after a return, and the status must come out
  // unchanged. A cancelled order is different, as the refusals in the next test show.
  int64_t delivered = ws.order(1, "delivered", "cod_due", 5000);
  int64_t returned = ws.order(1, "returned", "bkash_paid", 5000);
  ws.db().exec("UPDATE sales_orders SET updated_at = '2020-01-01 00:00:00'");
  ApiReply paid = post(delivered, "pay",
                       Json{{"pay_state", "cod_received"}, {"actor_id", SalesWorkspace::kCeo}});
  ASSERT_EQ(paid.status, 200) << paid.body.dump();
  EXPECT_EQ(paid.body["sales_order"]["pay_state"], "cod_received");
  EXPECT_EQ(paid.body["sales_order"]["pay_label"], "COD received");
  // The same state again is accepted and rewrites the time.
  ASSERT_EQ(post(returned, "pay", Json{{"pay_state", "bkash_paid"}}).status, 200);
  EXPECT_EQ(ws.sqlite("SELECT status, pay_state, updated_at > '2020-01-01' FROM sales_orders"),
            "delivered|cod_received|1\nreturned|bkash_paid|1\n");
  // Setting the same state again is recorded as well, as a row whose from and to are both
  // bkash_paid.
  EXPECT_EQ(ws.sqlite("SELECT quote(user_id), detail FROM audit_log WHERE action = "
                      "'sales.pay_state' ORDER BY id"),
            "1|{\"from\":\"cod_due\",\"order_no\":\"SO-1\",\"sales_order_id\":1,\"to\":"
            "\"cod_received\"}\nNULL|{\"from\":\"bkash_paid\",\"order_no\":\"SO-2\","
            "\"sales_order_id\":2,\"to\":\"bkash_paid\"}\n");
}

TEST_F(OrderStates, RefusalsWithTheirTextsAndNothingWritten) {
  int64_t order = ws.order(1, "new", "cod_due", 5000);
  int64_t cancelled = ws.order(1, "cancelled", "cod_due", 5000);
  const std::string v = "validation error: ";
  const std::string keys =
      "pay_state must be one of: cod_due, cod_received, bkash_paid, "
      "showroom_cash";
  struct Case {
    const char* name;
    std::string path;  // after /api/v1/sales/orders/
    // std::nullopt sends no body at all, which differs from an empty object: pay refuses the first
    // for its form and the second for the missing member.
    std::optional<Json> body;
    int status;
    const char* code;
    std::string message;
  };
  const std::string id = std::to_string(order);
  // The cases also fix the order of the checks. Shipping a new order would be a 409, so the 404
  // for actor 99 shows that the actor is looked up first; a designer naming order 99 gets 403, not
  // 404. A pay_state of one space counts as empty, but cod_due after a space is not trimmed into a
  // valid key. The cancelled order is refused even though it is sent the pay state it already has.
  const Case cases[] = {
      {"bad id", "1x/confirm", std::nullopt, 400, "validation", "invalid id: 1x"},
      {"unknown order", "99/confirm", std::nullopt, 404, "not_found",
       "sales order not found: id 99"},
      {"unknown order to pay", "99/pay", Json{{"pay_state", "cod_due"}}, 404, "not_found",
       "sales order not found: id 99"},
      {"unknown actor", id + "/ship", Json{{"actor_id", 99}}, 404, "not_found",
       "user not found: id 99"},
      {"designer", id + "/cancel", Json{{"actor_id", SalesWorkspace::kDesigner}}, 403, "forbidden",
       "forbidden: sara (Designer) cannot edit orders — the core grants order edits to the CEO, "
       "the Project Manager, the Merchandiser and Showroom Staff"},
      {"the guard before the order", "99/confirm", Json{{"actor_id", SalesWorkspace::kDesigner}},
       403, "forbidden",
       "forbidden: sara (Designer) cannot edit orders — the core grants order edits to the CEO, "
       "the Project Manager, the Merchandiser and Showroom Staff"},
      {"pay body an array", id + "/pay", Json::array({"cod_due"}), 400, "validation",
       "request body must be a JSON object"},
      {"pay without a body", id + "/pay", std::nullopt, 400, "validation",
       "request body must be a JSON object"},
      {"pay state missing", id + "/pay", Json::object(), 400, "validation",
       "missing or empty field: pay_state"},
      {"pay state blank", id + "/pay", Json{{"pay_state", " "}}, 400, "validation",
       "missing or empty field: pay_state"},
      {"pay state in capitals", id + "/pay", Json{{"pay_state", "COD_due"}}, 400, "validation",
       v + keys},
      {"pay state after a space", id + "/pay", Json{{"pay_state", " cod_due"}}, 400, "validation",
       v + keys},
      {"cancelled order's payment", std::to_string(cancelled) + "/pay",
       Json{{"pay_state", "cod_due"}}, 409, "invalid_transition",
       "invalid status transition: order SO-2 is cancelled — its payment state is frozen with it"},
  };
  const std::string before = written();
  for (const Case& c : cases) {
    // Goes through ws.call because the post helper takes a number and could not send a segment
    // like 1x.
    ApiReply reply = ws.call("POST", "/api/v1/sales/orders/" + c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  EXPECT_EQ(written(), before);
}

TEST_F(OrderStates, ModuleSwitchedOffRefusesEveryMoveButAPayBodyThatIsNoObject) {
  int64_t order = ws.order(1, "new", "cod_due", 5000);
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('orders-sales', 1)");
  const std::string before = written();
  // A new order can be neither shipped nor delivered and would give 409, so the 403 for those
  // steps shows that the switch is checked before the state.
  for (const char* step : {"confirm", "ship", "deliver", "cancel", "pay"}) {
    ApiReply reply = post(order, step, Json{{"pay_state", "cod_received"}});
    EXPECT_EQ(reply.status, 403) << step;
    EXPECT_EQ(error_code(reply), "module_switched_off") << step;
  }
  // The body of a payment is read before the switch.
  EXPECT_EQ(error_message(post(order, "pay", Json::array())), "request body must be a JSON object");
  EXPECT_EQ(written(), before);
}

}  // namespace
}  // namespace loomaris
