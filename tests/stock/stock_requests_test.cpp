// The stock requests through the router: the list with its depleted alert
// and order, an item's ledger, goods received and adjustments, each refusal
// with its text and nothing written.
#include <gtest/gtest.h>

#include <limits>

#include "stock_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::StockWorkspace;

// Sends requests to the stock endpoints and checks both the reply and the rows behind it. Each
// test starts with one style in season 1 and no stock, so the first item created gets id 1, which
// the paths and expected texts rely on. grn() and adjust() send the two kinds of change. written()
// condenses the stock state into one line, which the refusal tests compare with what it was
// before.
class StockRequests : public ::testing::Test {
 protected:
  StockWorkspace ws;
  int64_t style = ws.style("PJ-01");

  ApiReply grn(Json body) { return ws.call("POST", "/api/v1/stock/grn", std::move(body)); }
  // The id is text so that a test can put a malformed one, such as "x", into the path.
  ApiReply adjust(const std::string& id, Json body) {
    return ws.call("POST", "/api/v1/stock/" + id + "/adjust", std::move(body));
  }
  // A body that is accepted as it stands: season 1 is the style's own season. It carries neither
  // bin nor actor_id, so tests add those when they matter.
  Json grn_body(int64_t qty = 30) {
    return {{"season_id", 1},
            {"style_id", style},
            {"colourway", "Navy"},
            {"size_label", "M"},
            {"qty", qty}};
  }
  // What the stock tables and the stock audit rows hold, for "nothing written".
  std::string written() {
    // quote() keeps a NULL bin apart from an empty one. With no items group_concat gives NULL,
    // which the shell prints as nothing, so an untouched workspace reads "0|0||0".
    return ws.sqlite(
        "SELECT (SELECT count(*) FROM stock_items), (SELECT count(*) FROM stock_movements), "
        "(SELECT group_concat(id || ':' || qty || ':' || quote(bin), ',') FROM stock_items), "
        "(SELECT count(*) FROM audit_log WHERE action LIKE 'stock.%')");
  }
};

TEST_F(StockRequests, FirstGrnCreatesTheItemAndItsLedger) {
  Json body = grn_body(30);
  body["bin"] = "A-3";
  body["actor_id"] = StockWorkspace::kWarehouseManager;
  ApiReply reply = grn(body);
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& item = reply.body["stock_item"];
  EXPECT_EQ(item["qty"], 30);
  EXPECT_EQ(item["opening_qty"], 30);
  EXPECT_EQ(item["bin"], "A-3");
  // Pins the number of fields, so one added to or dropped from the reply fails here even though
  // the others are not named.
  EXPECT_EQ(item.size(), 10u);
  EXPECT_EQ(ws.sqlite("SELECT kind, qty_delta, quote(reason), actor_user_id FROM stock_movements"),
            "grn|30|NULL|4\n");
  // The audit detail leaves out the bin and the season although the request sent both.
  EXPECT_EQ(ws.sqlite("SELECT user_id, action, detail FROM audit_log WHERE action = 'stock.grn'"),
            "4|stock.grn|{\"colourway\":\"Navy\",\"qty\":30,\"size_label\":\"M\","
            "\"stock_item_id\":1,\"style_id\":1}\n");

  // Same season, style, colourway and size, so this lands on item 1: 30 + 10 = 40. The opening
  // quantity stays at the first receipt's 30.
  ApiReply second = grn(grn_body(10));
  ASSERT_EQ(second.status, 201);
  EXPECT_EQ(second.body["stock_item"]["qty"], 40);
  EXPECT_EQ(second.body["stock_item"]["opening_qty"], 30);
  EXPECT_EQ(second.body["stock_item"]["bin"], "A-3");  // no bin sent: kept

  ApiReply movements = ws.call("GET", "/api/v1/stock/1/movements");
  ASSERT_EQ(movements.status, 200);
  ASSERT_EQ(movements.body["movements"].size(), 2u);
  // The ledger reads oldest first: 30, then 10. The second request named no actor, so its movement
  // carries null.
  EXPECT_EQ(movements.body["movements"][0]["qty_delta"], 30);
  EXPECT_EQ(movements.body["movements"][1]["qty_delta"], 10);
  EXPECT_EQ(movements.body["movements"][1]["actor_user_id"], nullptr);
  EXPECT_EQ(movements.body["movements"][1].size(), 10u);
}

TEST_F(StockRequests, GrnKeysTheItemByTrimmedTextsAndAuditsThemAsSent) {
  Json body = grn_body(5);
  body["colourway"] = "Navy ";
  body["size_label"] = " M";
  body["bin"] = "";
  ASSERT_EQ(grn(body).status, 201);
  // The brackets make stray spaces visible: "Navy " and " M" are stored as Navy and M. An empty
  // bin is stored as an empty string, not as NULL.
  EXPECT_EQ(ws.sqlite("SELECT '[' || colourway || '][' || size_label || ']', quote(bin) FROM "
                      "stock_items"),
            "[Navy][M]|''\n");
  // The audit row keeps the untrimmed texts, so it shows what the caller really sent. No actor was
  // given, hence the NULL user.
  EXPECT_EQ(ws.sqlite("SELECT quote(user_id), detail FROM audit_log WHERE action = 'stock.grn'"),
            "NULL|{\"colourway\":\"Navy \",\"qty\":5,\"size_label\":\" M\",\"stock_item_id\":1,"
            "\"style_id\":1}\n");
}

TEST_F(StockRequests, GrnRefusalsWriteNothing) {
  ws.style("WN-01", 2);
  struct Case {
    const char* name;
    Json body;
    int status;
    const char* code;
    std::string message;
  };
  // Copies the accepted body and changes one key. A discarded value means "take the key out",
  // which null could not express, since null would stay in the body as a value.
  auto with = [&](const char* key, Json value) {
    Json b = grn_body();
    if (value.is_discarded()) {
      b.erase(key);
    } else {
      b[key] = std::move(value);
    }
    return b;
  };
  const Json gone = Json(Json::value_t::discarded);
  const std::string guard =
      "forbidden: mina (Merchandiser) cannot edit stock — the core grants stock edits to the "
      "CEO, the Project Manager and the Warehouse Manager";
  // This body has two faults, a quantity of 0 and an actor without the right to edit. The 403
  // shows that the guard answers before the quantity is looked at.
  Json merchandiser_zero = with("qty", 0);
  merchandiser_zero["actor_id"] = StockWorkspace::kMerchandiser;
  // Apart from the non-object and the guard row, each body differs from the accepted one in a
  // single field, so the refusal can be put down to that field.
  const Case cases[] = {
      {"not an object", Json::array({1}), 400, "validation", "request body must be a JSON object"},
      {"no season", with("season_id", gone), 400, "validation",
       "missing or non-integer field: season_id"},
      {"style as text", with("style_id", "1"), 400, "validation",
       "missing or non-integer field: style_id"},
      {"blank colourway", with("colourway", "   "), 400, "validation",
       "missing or empty field: colourway"},
      {"no size", with("size_label", gone), 400, "validation",
       "missing or empty field: size_label"},
      {"fractional qty", with("qty", 1.5), 400, "validation", "missing or non-integer field: qty"},
      {"guard before the quantity", merchandiser_zero, 403, "forbidden", guard},
      {"unknown actor", with("actor_id", 99), 404, "not_found", "user not found: id 99"},
      {"qty 0", with("qty", 0), 400, "validation",
       "validation error: a GRN quantity must be at least 1"},
      {"qty below 0", with("qty", -4), 400, "validation",
       "validation error: a GRN quantity must be at least 1"},
      {"unknown style", with("style_id", 99), 404, "not_found", "style not found: id 99"},
      {"another season", with("season_id", 2), 400, "validation",
       "validation error: style PJ-01 belongs to season 1, not season 2 — stock is keyed by the "
       "style's own season"},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
  // which case failed.
  for (const Case& c : cases) {
    ApiReply reply = grn(c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  // Checked once after the loop: a row left by any of the refused requests would still show here.
  EXPECT_EQ(written(), "0|0||0\n");
}

TEST_F(StockRequests, ModuleSwitchedOffRefusesBothChanges) {
  // Received while the module is still on, so that item 1 exists and the adjustment below has no
  // other reason to be refused.
  ASSERT_EQ(grn(grn_body(2)).status, 201);
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('orders-sales', 1)");
  std::string before = written();
  Json adjust_body = {{"qty_delta", 1}, {"reason", "found"}};
  // Both requests are sent, in this order, before the loop body first runs. Both bodies would be
  // accepted with the module on.
  for (const ApiReply& reply : {grn(grn_body(2)), adjust("1", adjust_body)}) {
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(error_code(reply), "module_switched_off");
    EXPECT_EQ(error_message(reply),
              "Orders & Sales is switched off for this workspace. Switch it back on from the "
              "Modules screen — your data is kept, and switching off is not a cancellation.");
  }
  EXPECT_EQ(written(), before);
  // The reads still answer.
  EXPECT_EQ(ws.call("GET", "/api/v1/stock").status, 200);
}

TEST_F(StockRequests, BinOnlyAdjustmentWritesNoMovement) {
  ASSERT_EQ(grn(grn_body(2)).status, 201);
  // Timestamps here have whole seconds, and the receipt and the adjustment can fall within the
  // same one. Back-dating makes the change of updated_at certain to show.
  ws.db().exec("UPDATE stock_items SET updated_at = '2020-01-01 00:00:00'");
  ApiReply reply = adjust("1", {{"bin", "B-1"}, {"actor_id", StockWorkspace::kCeo}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["stock_item"]["bin"], "B-1");
  EXPECT_NE(reply.body["stock_item"]["updated_at"], "2020-01-01 00:00:00");
  // The one movement is the receipt's own; moving an item to another bin adds nothing to the
  // ledger.
  EXPECT_EQ(ws.count("SELECT count(*) FROM stock_movements"), 1);
  // A change of bin needs no reason, yet it is audited, with a qty_delta of 0 and a null reason.
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = 'stock.adjustment'"),
            "1|{\"bin\":\"B-1\",\"qty_delta\":0,\"reason\":null,\"stock_item_id\":1}\n");
}

TEST_F(StockRequests, QuantityAdjustmentGoesThroughTheLedger) {
  ASSERT_EQ(grn(grn_body(10)).status, 201);
  // 10 - 4 leaves 6 while the opening quantity stays 10. The spaces around the reason are
  // deliberate: ledger and audit both keep them, unlike the colourway and size of a receipt.
  ApiReply reply = adjust("1", {{"qty_delta", -4}, {"reason", " torn seam "}, {"bin", "C"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["stock_item"]["qty"], 6);
  EXPECT_EQ(reply.body["stock_item"]["opening_qty"], 10);
  // Movement 1 is the receipt, so the adjustment is movement 2.
  EXPECT_EQ(ws.sqlite("SELECT kind, qty_delta, reason FROM stock_movements WHERE id = 2"),
            "adjustment|-4| torn seam \n");
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'stock.adjustment'"),
            "{\"bin\":\"C\",\"qty_delta\":-4,\"reason\":\" torn seam \",\"stock_item_id\":1}\n");
}

TEST_F(StockRequests, AdjustmentRefusalsWriteNothing) {
  Json body = grn_body(2);
  // A known bin lets written() show a refused request that still changed it: the snapshot holds
  // 1:2:'Z', and the cases below try to set Q.
  body["bin"] = "Z";
  ASSERT_EQ(grn(body).status, 201);
  std::string before = written();
  struct Case {
    const char* name;
    std::string id;
    Json body;
    int status;
    const char* code;
    const char* message;
  };
  // The item holds 2, so a delta of -3 would end at -1 and is refused, and the bin Q sent with it
  // must not be stored either. 2.0 is refused although it is whole, because it is a floating-point
  // number in JSON. The largest unsigned 64-bit value is an integer but does not fit a signed one.
  // A null delta counts as absent, so that request ends up changing nothing. Item 99 appears
  // twice: an empty body is refused before the lookup, a valid one gets the 404.
  const Case cases[] = {
      {"bad id", "x", Json::object(), 400, "validation", "invalid id: x"},
      {"not an object", "1", "text", 400, "validation", "request body must be a JSON object"},
      {"neither", "1", Json::object(), 400, "validation",
       "validation error: an adjustment changes a quantity or a bin — this one changes neither"},
      // A quantity of the wrong type is refused by name, never taken for no
      // change (beside a bin it would leave the bin changed and the count not).
      {"2.0", "1", {{"qty_delta", 2.0}}, 400, "validation", "non-integer field: qty_delta"},
      {"text beside a bin",
       "1",
       {{"qty_delta", "5"}, {"reason", "count"}, {"bin", "Q"}},
       400,
       "validation",
       "non-integer field: qty_delta"},
      {"a flag", "1", {{"qty_delta", true}}, 400, "validation", "non-integer field: qty_delta"},
      {"a list",
       "1",
       {{"qty_delta", Json::array({5})}},
       400,
       "validation",
       "non-integer field: qty_delta"},
      {"beyond 64 bits",
       "1",
       {{"qty_delta", std::numeric_limits<uint64_t>::max()}},
       400,
       "validation",
       "non-integer field: qty_delta"},
      {"null is none",
       "1",
       {{"qty_delta", nullptr}},
       400,
       "validation",
       "validation error: an adjustment changes a quantity or a bin — this one changes neither"},
      {"no reason",
       "1",
       {{"qty_delta", -3}},
       400,
       "validation",
       "validation error: an adjustment names its reason — the ledger carries it for whoever "
       "audits the shelf"},
      {"blank reason",
       "1",
       {{"qty_delta", -3}, {"reason", "   "}},
       400,
       "validation",
       "validation error: an adjustment names its reason — the ledger carries it for whoever "
       "audits the shelf"},
      {"below zero, bin kept",
       "1",
       {{"qty_delta", -3}, {"reason", "count"}, {"bin", "Q"}},
       400,
       "validation",
       "validation error: stock cannot go negative: colourway Navy, size M holds 2 and this move "
       "takes 3"},
      {"no-op before the lookup", "99", Json::object(), 400, "validation",
       "validation error: an adjustment changes a quantity or a bin — this one changes neither"},
      {"unknown item",
       "99",
       {{"qty_delta", 5}, {"reason", "found"}},
       404,
       "not_found",
       "stock item not found: id 99"},
      {"merchandiser",
       "1",
       {{"qty_delta", 1}, {"reason", "found"}, {"actor_id", StockWorkspace::kMerchandiser}},
       403,
       "forbidden",
       "forbidden: mina (Merchandiser) cannot edit stock — the core grants stock edits to the "
       "CEO, the Project Manager and the Warehouse Manager"},
  };
  for (const Case& c : cases) {
    ApiReply reply = adjust(c.id, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  EXPECT_EQ(written(), before);
}

TEST_F(StockRequests, ListOrdersByStyleColourwayAndSizeAndFlagsDepleted) {
  // AA-09 sorts before PJ-01 although it is created later and belongs to the later season, so the
  // list has to go by style code.
  int64_t winter = ws.style("AA-09", 2, "Kurta");
  // ASSERT_EQ needs a function that returns void, and it leaves only this lambda: after a failed
  // receipt the test itself would carry on.
  auto receive = [&](int64_t season, int64_t style_id, const char* colourway, const char* size,
                     int64_t qty) {
    ApiReply r = grn({{"season_id", season},
                      {"style_id", style_id},
                      {"colourway", colourway},
                      {"size_label", size},
                      {"qty", qty}});
    ASSERT_EQ(r.status, 201) << r.body.dump();
  };
  // Received in exactly the reverse of the expected order, so a list sorted by id would fail.
  // Sizes compare as text, which puts L before S.
  receive(1, style, "Navy", "M", 40);   // item 1
  receive(1, style, "Maroon", "S", 5);  // item 2
  receive(1, style, "Maroon", "L", 5);  // item 3
  receive(2, winter, "Navy", "M", 40);  // item 4
  // Leaves 40 - 32 = 8 in item 1 and 40 - 31 = 9 in item 4. Eight is exactly a fifth of the
  // opening 40 and is flagged; nine is just above it and is not.
  ASSERT_EQ(adjust("1", {{"qty_delta", -32}, {"reason", "sold at fair"}}).status, 200);
  ASSERT_EQ(adjust("4", {{"qty_delta", -31}, {"reason", "sold at fair"}}).status, 200);
  // Fixed times allow the whole row to be compared as text below. This has to follow the
  // adjustments, which set updated_at themselves, and the two values differ by a second so that
  // swapped columns would show.
  ws.db().exec(
      "UPDATE stock_items SET created_at = '2027-01-02 03:04:05', updated_at = "
      "'2027-01-02 03:04:06'");

  ApiReply all = ws.call("GET", "/api/v1/stock");
  ASSERT_EQ(all.status, 200);
  std::vector<int64_t> order;
  std::vector<bool> depleted;
  for (const Json& row : all.body["stock"]) {
    order.push_back(row["id"]);
    depleted.push_back(row["depleted"]);
  }
  EXPECT_EQ(order, (std::vector<int64_t>{4, 3, 2, 1}));
  EXPECT_EQ(depleted, (std::vector<bool>{false, false, false, true}));  // 9 of 40, then 8 of 40
  // Looks at the reply text as sent, not at the parsed body.
  EXPECT_EQ(all.body_text.substr(0, 10), "{\"stock\":[");
  // Item 1 comes last. Its row has the ten fields of a stock item plus depleted, season_name,
  // style_code and style_name.
  EXPECT_EQ(all.body["stock"][3].dump(),
            "{\"bin\":null,\"colourway\":\"Navy\",\"created_at\":\"2027-01-02 03:04:05\","
            "\"depleted\":true,\"id\":1,\"opening_qty\":40,\"qty\":8,\"season_id\":1,"
            "\"season_name\":\"Eid 2027\",\"size_label\":\"M\",\"style_code\":\"PJ-01\","
            "\"style_id\":1,\"style_name\":\"Panjabi\",\"updated_at\":\"2027-01-02 03:04:06\"}");

  ApiReply winter_only = ws.call("GET", "/api/v1/stock?season_id=2");
  ASSERT_EQ(winter_only.status, 200);
  ASSERT_EQ(winter_only.body["stock"].size(), 1u);
  EXPECT_EQ(winter_only.body["stock"][0]["season_name"], "Winter 2027");
  // No season 7 exists, and the filter answers with an empty list rather than a 404.
  EXPECT_EQ(ws.call("GET", "/api/v1/stock?season_id=7").body["stock"], Json::array());

  ApiReply bad = ws.call("GET", "/api/v1/stock?season_id=x");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(error_message(bad), "query parameter 'season_id' must be an id");
}

TEST_F(StockRequests, MovementsOfAnItem) {
  // Inserted with plain SQL because goods received would write a movement along with the item, and
  // this test needs an item whose ledger is empty.
  ws.db().execute(
      "INSERT INTO stock_items (season_id, style_id, colourway, size_label) VALUES "
      "(1, ?1, 'Navy', 'M')",
      style);
  ApiReply empty = ws.call("GET", "/api/v1/stock/1/movements");
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body, Json({{"movements", Json::array()}}));
  // An item without movements answers 200 with an empty array; only an item that does not exist
  // gives a 404.
  ApiReply missing = ws.call("GET", "/api/v1/stock/2/movements");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(error_message(missing), "stock item not found: id 2");
  EXPECT_EQ(error_message(ws.call("GET", "/api/v1/stock/+/movements")), "invalid id: +");
}

}  // namespace
}  // namespace loomaris
