// Creating sales orders through the router: what is stored (checked with the
// sqlite3 shell), the numbering, the sale price rule, and every refusal with
// its text and nothing written.
#include <gtest/gtest.h>

#include <limits>

#include "json/strict_reader.hpp"
#include "sales_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SalesWorkspace;

// GoogleTest builds this anew for each test, so the first order created is SO-1 and counts start
// at zero. The helpers build a request from the inside out: sized makes a line, body wraps lines
// in an order, create posts it. The tests alter the JSON in between and check the outcome in the
// reply and in the tables.
class CreateOrder : public ::testing::Test {
 protected:
  SalesWorkspace ws;
  // The initialisers call ws, so it must stay declared above them. In minor units the prices are
  // 2500 here and 250 for the next style, the amounts that the totals below are built from.
  int64_t pj = ws.style("PJ-01", 25.0);
  int64_t ku = ws.style("KU-02", 2.5, 1, "Kurta");

  ApiReply create(Json body) { return ws.call("POST", "/api/v1/sales/orders", std::move(body)); }
  static Json sized(int64_t style, const std::string& colourway, Json sizes) {
    return {{"style_id", style}, {"colourway", colourway}, {"sizes", std::move(sizes)}};
  }
  // Sends just the customer, the channel and the lines. What a test leaves out, such as the pay
  // state, the courier or the actor, is therefore left to its default.
  Json body(Json lines) {
    return {{"customer_name", "Ayesha"}, {"channel", "facebook"}, {"lines", std::move(lines)}};
  }
  // The smallest order that is accepted. The refusals start from it and spoil one member, so a
  // refusal can only come from that member.
  Json one_line() {
    return body(Json::array({sized(pj, "Navy", Json::parse(R"([{"size_label":"M","qty":2}])"))}));
  }
  // Every sales table and the sales audit rows, for "nothing written".
  std::string written() {
    // The five counts come back as one row joined by bars, so an untouched workspace reads
    // 0|0|0|0|0. Stock movements are among them, since a refused order must not move pieces
    // either.
    return ws.sqlite(
        "SELECT (SELECT count(*) FROM sales_orders), (SELECT count(*) FROM sales_order_lines), "
        "(SELECT count(*) FROM sales_order_sizes), (SELECT count(*) FROM stock_movements), "
        "(SELECT count(*) FROM audit_log WHERE action LIKE 'sales.%')");
  }
};

// Puts the lenient readings into one accepted order: outer blanks, an ignored qty, a price of
// zero, an empty phone and a pay state of the wrong type. The stored rows then show what became of
// each.
TEST_F(CreateOrder, StoresTheOrderItsLinesAndSizes) {
  Json b = body(Json::array(
      {sized(pj, " Navy ",
             Json::parse(R"([{"size_label":" M","qty":2},{"size_label":"L","qty":3}])")),
       {{"style_id", ku}, {"colourway", "Olive"}, {"size_unspecified", true}, {"qty", 4}},
       sized(pj, "navy", Json::parse(R"([{"size_label":"S","qty":1}])"))}));
  b["lines"][0]["qty"] = 99;  // ignored on a sized line
  // A price of zero that is sent stands as a price. It does not fall back to the style's 2500.
  b["lines"][2]["unit_price_minor"] = 0;
  b["customer_name"] = "  Ayesha Rahman ";
  // An empty phone is accepted and stored as an empty text, not as NULL. An empty courier, by
  // contrast, is refused in the cases further down.
  b["customer_phone"] = "";
  b["courier"] = "Hand delivery";
  b["pay_state"] = 7;  // not a text: cod_due
  b["actor_id"] = SalesWorkspace::kShowroomStaff;
  ApiReply reply = create(b);
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& order = reply.body["sales_order"];
  EXPECT_EQ(order["order_no"], "SO-1");
  EXPECT_EQ(order["status"], "new");
  EXPECT_EQ(order["total_minor"], 5 * 2500 + 4 * 250);
  EXPECT_EQ(order["lines"].size(), 3u);
  EXPECT_EQ(order["created_at"], order["updated_at"]);

  // quote() tells an empty text from NULL: the phone prints as two quotes and the consignment,
  // which was never given, as NULL.
  EXPECT_EQ(ws.sqlite("SELECT id, order_no, season_id, customer_name, quote(customer_phone), "
                      "channel, status, pay_state, quote(courier), quote(consignment_id), "
                      "total_minor, refunded_minor, created_by_user_id FROM sales_orders"),
            "1|SO-1|1|Ayesha Rahman|''|facebook|new|cod_due|'Hand delivery'|NULL|13500|0|2\n");
  // The brackets make leftover blanks visible. The quantity of a sized line is the sum of its
  // sizes, while the second line keeps the quantity that was sent.
  EXPECT_EQ(ws.sqlite("SELECT '[' || colourway || ']', unit_price_minor, qty, line_total_minor, "
                      "size_unspecified FROM sales_order_lines ORDER BY id"),
            "[Navy]|2500|5|12500|0\n[Olive]|250|4|1000|1\n[navy]|0|1|0|0\n");
  EXPECT_EQ(ws.sqlite("SELECT line_id, '[' || size_label || ']', qty FROM sales_order_sizes "
                      "ORDER BY id"),
            "1|[M]|2\n1|[L]|3\n3|[S]|1\n");
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = 'sales.order_created'"),
            "2|{\"order_no\":\"SO-1\",\"sales_order_id\":1,\"total_minor\":13500}\n");
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM stock_items"), "0\n");  // a new order takes no stock
}

// Seven orders are in the table before the request, so the new one gets id 8 and with it the
// number SO-8.
TEST_F(CreateOrder, NumbersFollowTheLargestId) {
  for (int i = 0; i < 7; ++i) ws.order(1, "new", "cod_due", 0);
  Json b = one_line();
  // An actor of the wrong type is treated as none, and the order is stored without a creator. An
  // integer that names no user is refused with 404 in the cases below.
  b["actor_id"] = "7";  // not an integer: no actor
  ApiReply reply = create(b);
  ASSERT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body["sales_order"]["order_no"], "SO-8");
  EXPECT_EQ(reply.body["sales_order"]["created_by_user_id"], nullptr);
}

// Each case creates its own style and sells one piece, so the line's price shows directly which
// source was used: the price sent or the one on the style.
TEST_F(CreateOrder, SalePriceFromTheStyle) {
  struct Case {
    std::optional<double> price;
    // Null marks a price that is left out of the request, so these cases do not cover a null that
    // is actually sent.
    Json unit_price;  // null: not sent
    int64_t unit_price_minor;
  };
  // 0.125 is 12.5 in minor units and becomes 13. A sent 1.5 is passed over for the style's 250. A
  // style without a price can still be sold when a whole price is sent, even zero; only when none
  // is sent is it refused.
  const Case cases[] = {
      {2.5, nullptr, 250},  {0.125, nullptr, 13},  // 12.5 rounded away from zero
      {0.0, nullptr, 0},    {2.5, 1.5, 250},       // a fractional price is no price: the style's
      {std::nullopt, 0, 0}, {2.5, 9000, 9000},
  };
  int n = 0;
  for (const Case& c : cases) {
    int64_t style = ws.style("P-" + std::to_string(++n), c.price);
    Json line = sized(style, "Navy", Json::parse(R"([{"size_label":"M","qty":1}])"));
    if (!c.unit_price.is_null()) line["unit_price_minor"] = c.unit_price;
    ApiReply reply = create(body(Json::array({line})));
    // Stops the test on a refusal, since the next line reads into an order that would not be
    // there.
    ASSERT_EQ(reply.status, 201) << n << reply.body.dump();
    EXPECT_EQ(reply.body["sales_order"]["lines"][0]["unit_price_minor"], c.unit_price_minor) << n;
  }
}

// Each case posts one order and checks status, code and message. The three styles made first exist
// to be refused: one without a price, one with a negative price and one in another season.
TEST_F(CreateOrder, RefusalsWriteNothing) {
  int64_t unpriced = ws.style("NP-09", std::nullopt, 1, "Lungi");
  int64_t negative = ws.style("NG-08", -1.0);
  int64_t winter = ws.style("WN-05", 10.0, 2);
  auto line = [&](int64_t style, const std::string& colourway, const char* sizes) {
    return sized(style, colourway, Json::parse(sizes));
  };
  const char* m2 = R"([{"size_label":"M","qty":2}])";
  // A discarded value cannot come from a request, so it serves as the mark for leaving the member
  // out. Null would not do, because it is a value that can be sent.
  auto with = [&](const char* key, Json value) {
    Json b = one_line();
    if (value.is_discarded()) {
      b.erase(key);
    } else {
      b[key] = std::move(value);
    }
    return b;
  };
  auto lines = [&](Json l) { return body(std::move(l)); };
  const Json gone = Json(Json::value_t::discarded);
  Json designer = one_line();
  designer["actor_id"] = SalesWorkspace::kDesigner;
  // Carries two faults, a bad shape and an actor without the right to edit. The shape must be
  // reported, which fixes that the body is read before the guard is asked.
  Json designer_bad_shape = with("lines", 1);
  designer_bad_shape["actor_id"] = SalesWorkspace::kDesigner;
  // Here both the flag and the quantity are right, so the size rows are the one thing left to
  // refuse.
  Json unspecified_with_sizes = line(pj, "Navy", m2);
  unspecified_with_sizes["size_unspecified"] = true;
  unspecified_with_sizes["qty"] = 2;
  Json unspecified_no_qty = {{"style_id", pj}, {"colourway", "Navy"}, {"size_unspecified", true}};
  Json negative_price = line(pj, "Navy", m2);
  negative_price["unit_price_minor"] = -1;
  // A price of another kind is refused, never taken for the style's.
  auto priced = [&](Json price) {
    // The line is complete apart from the price. If a bad price were dropped silently, the order
    // would go through at the style's 2500 and the case would fail on its status.
    Json l = line(pj, "Navy", m2);
    l["unit_price_minor"] = std::move(price);
    return lines(Json::array({l}));
  };
  const std::string no_price = "non-integer field: unit_price_minor";
  const std::string v = "validation error: ";

  // The name labels a failed check. The code is compared as well as the text, because a caller can
  // branch on it without reading the message.
  struct Case {
    const char* name;
    Json body;
    uint16_t status;
    std::string code, message;
  };
  // The cases follow the order of the checks: first the shape of the body, then the actor, then
  // the values against their lists and the stored styles. Two of them, mixed seasons and the style
  // without a price, have a good first line and fail on the second, so they also show that the
  // first line is not left behind. The repeated colourway and size differ from their twins only by
  // blanks, which proves that trimming comes before the comparison.
  const Case cases[] = {
      {"not an object", Json::array(), 400, "validation", "request body must be a JSON object"},
      {"no customer", with("customer_name", gone), 400, "validation",
       "missing or empty field: customer_name"},
      {"blank channel", with("channel", " "), 400, "validation", "missing or empty field: channel"},
      {"lines not an array", with("lines", Json::object()), 400, "validation",
       "a sales order carries its lines under 'lines'"},
      {"line not an object", lines(Json::array({1})), 400, "validation", "each line is an object"},
      {"style as text", lines(Json::array({{{"style_id", "1"}, {"colourway", "Navy"}}})), 400,
       "validation", "missing or non-integer field: style_id"},
      {"no colourway", lines(Json::array({{{"style_id", pj}}})), 400, "validation",
       "missing or empty field: colourway"},
      {"size row not an object", lines(Json::array({line(pj, "Navy", "[2]")})), 400, "validation",
       "each size row is an object"},
      {"size row without label", lines(Json::array({line(pj, "Navy", R"([{"qty":2}])")})), 400,
       "validation", "missing or empty field: size_label"},
      {"size row with fractional qty",
       lines(Json::array({line(pj, "Navy", R"([{"size_label":"M","qty":2.5}])")})), 400,
       "validation", "missing or non-integer field: qty"},
      {"shape before the guard", designer_bad_shape, 400, "validation",
       "a sales order carries its lines under 'lines'"},
      {"designer", designer, 403, "forbidden",
       "forbidden: sara (Designer) cannot edit orders — the core grants order edits to the CEO, "
       "the Project Manager, the Merchandiser and Showroom Staff"},
      {"unknown actor", with("actor_id", 99), 404, "not_found", "user not found: id 99"},
      {"channel in capitals", with("channel", "Facebook"), 400, "validation",
       v + "channel must be one of: facebook, whatsapp, instagram, phone, showroom, daraz"},
      {"empty pay state", with("pay_state", ""), 400, "validation",
       v + "pay_state must be one of: cod_due, cod_received, bkash_paid, showroom_cash"},
      {"courier in lower case", with("courier", "redx"), 400, "validation",
       v + "courier must be one of: Redx, Pathao, Steadfast, Hand delivery"},
      {"empty courier", with("courier", ""), 400, "validation",
       v + "courier must be one of: Redx, Pathao, Steadfast, Hand delivery"},
      {"no lines", lines(Json::array()), 400, "validation",
       v + "a sales order carries at least one line"},
      {"unknown style", lines(Json::array({line(99, "Navy", m2)})), 404, "not_found",
       "style not found: id 99"},
      {"mixed seasons", lines(Json::array({line(pj, "Navy", m2), line(winter, "Navy", m2)})), 400,
       "validation",
       v + "all lines of one order belong to one season — style WN-05 is in season 2, this order "
           "is in season 1; a mixed-season sale is two orders"},
      {"same colourway twice", lines(Json::array({line(pj, "Navy", m2), line(pj, " Navy", m2)})),
       400, "validation",
       v + "style PJ-01 / Navy appears twice on this order — merge its sizes into one line"},
      {"price as text", priced("1250"), 400, "validation", no_price},
      {"price as a flag", priced(true), 400, "validation", no_price},
      {"price as an object", priced(Json{{"minor", 1250}}), 400, "validation", no_price},
      {"price beyond 64 bits", priced(std::numeric_limits<uint64_t>::max()), 400, "validation",
       no_price},
      // Read from the text a host receives: beyond 64 bits either way is no
      // fraction, and is refused as +2^63 is, never taken for the style's price.
      {"price at 2^63", priced(json::parse_strict("9223372036854775808")), 400, "validation",
       no_price},
      {"price below -2^63", priced(json::parse_strict("-9223372036854775809")), 400, "validation",
       no_price},
      {"price far below -2^63", priced(json::parse_strict("-100000000000000000000")), 400,
       "validation", no_price},
      {"negative price", lines(Json::array({negative_price})), 400, "validation",
       v + "a line's unit price cannot be negative"},
      {"no price on the style",
       lines(Json::array({line(pj, "Navy", m2), line(unpriced, "Red", m2)})), 400, "validation",
       v + "style NP-09 (Lungi) has no price on its Style record — set the price there first; a "
           "sale never invents one"},
      {"negative price on the style", lines(Json::array({line(negative, "Red", m2)})), 400,
       "validation", v + "style NG-08 carries a negative price on its Style record"},
      {"size-unspecified with sizes", lines(Json::array({unspecified_with_sizes})), 400,
       "validation",
       v + "a size-unspecified line carries no size rows — the size genuinely wasn't recorded"},
      {"size-unspecified without qty", lines(Json::array({unspecified_no_qty})), 400, "validation",
       v + "a size-unspecified line names how many pieces were sold"},
      {"sized line without sizes", lines(Json::array({{{"style_id", pj}, {"colourway", "Navy "}}})),
       400, "validation",
       v + "a line for style PJ-01 / Navy names its sizes — or is flagged size-unspecified when "
           "the size wasn't recorded"},
      {"size qty 0", lines(Json::array({line(pj, "Navy", R"([{"size_label":"M","qty":0}])")})), 400,
       "validation", v + "every size row names a size and a quantity of at least 1"},
      {"size twice",
       lines(Json::array(
           {line(pj, "Navy", R"([{"size_label":"M","qty":1},{"size_label":" M ","qty":1}])")})),
       400, "validation", v + "size M appears twice on one line"},
  };
  for (const Case& c : cases) {
    ApiReply reply = create(c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  // Checked once after all the cases. The counts take in no styles, so the extra ones made above
  // do not disturb the zeros.
  EXPECT_EQ(written(), "0|0|0|0|0\n");
}

// The order sent is the one the other tests see accepted, so the switch alone can be the reason
// for the 403. The code tells it apart from an actor who may not edit, whose 403 carries the code
// forbidden.
TEST_F(CreateOrder, ModuleSwitchedOffWritesNothing) {
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('orders-sales', 1)");
  ApiReply reply = create(one_line());
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(error_code(reply), "module_switched_off");
  EXPECT_EQ(written(), "0|0|0|0|0\n");
}

}  // namespace
}  // namespace loomaris
