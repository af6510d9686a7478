// Money at entry: a direct production order's unit cost, each amount of a
// quote recorded by hand, and a style's target price (kept in major units)
// are each taken at their bound and refused one past it and at 2^63-1,
// naming the member the request sent; a refusal writes nothing. A style
// whose price was stored beyond the bound before is refused at its sale
// naming the style's price, not a member the sale never sent. A unit cost
// that is no 64-bit integer is refused, never read as no price.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "base/value_bounds.hpp"
#include "production/production_fixture.hpp"

namespace loomaris {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// A direct order of one piece at `cost` a piece.
ApiReply direct_piece(ProductionWorkspace& ws, const Json& cost) {
  return ws.place(Json{{"vendor_id", ws.vendor_id},
                       {"version_id", ws.version_id},
                       {"order_kind", "bulk"},
                       {"quantity_total", 1},
                       {"unit_cost_minor", cost}});
}

TEST(MoneyBounds, EachMoneyFieldAtAndJustOverItsBound) {
  ProductionWorkspace ws;
  const int64_t recipient = ws.accepted_recipient();
  int styles = 0;
  auto direct_order = [&](const Json& cost) { return direct_piece(ws, cost); };
  auto quote = [&](const char* member) {
    return [&ws, recipient, member](const Json& amount) {
      return ws.call("POST", "/api/v1/rfq-recipients/" + std::to_string(recipient) + "/quotes",
                     Json{{member, amount}});
    };
  };
  auto style = [&](const Json& price) {
    return ws.call("POST", "/api/v1/styles",
                   Json{{"season_id", 1},
                        {"code", "MB-" + std::to_string(++styles)},
                        {"name", "Bound"},
                        {"target_price", price}});
  };
  const std::string over = "400 validation: validation error: ";
  const std::string minor = " must be between -1000000000000000 and 1000000000000000";
  const std::string major = " must be between -10000000000000 and 10000000000000";
  struct Field {
    const char* name;
    std::function<ApiReply(const Json&)> send;
    std::string table;  // the rows a refusal leaves as they were
  };
  const Field fields[] = {
      {"unit_cost_minor", direct_order, "production_orders"},
      {"unit_cost_minor", quote("unit_cost_minor"), "rfq_quotes"},
      {"total_cost_minor", quote("total_cost_minor"), "rfq_quotes"},
  };
  for (const Field& f : fields) {
    const struct {
      Json value;
      bool taken;
    } cases[] = {{kMoneyBoundMinor, true}, {kMoneyBoundMinor + 1, false}, {kMax, false}};
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(f.name) + " into " + f.table + " = " + c.value.dump());
      const int64_t before = ws.count("SELECT count(*) FROM " + f.table);
      ApiReply reply = f.send(c.value);
      if (c.taken) {
        EXPECT_LT(reply.status, 300) << reply.body.dump();
        EXPECT_EQ(ws.count("SELECT count(*) FROM " + f.table), before + 1);
      } else {
        EXPECT_EQ(reply_text(reply), over + f.name + minor);
        EXPECT_EQ(ws.count("SELECT count(*) FROM " + f.table), before);
      }
    }
  }
  EXPECT_EQ(ws.text("SELECT unit_cost_minor || '|' || agreed_total_minor FROM production_orders"),
            "1000000000000000|1000000000000000");

  // The target price is in major units: its bound is the money bound ÷ 100.
  const struct {
    Json value;
    bool taken;
  } prices[] = {
      {1e13, true},  {-1e13, true},    {10000000000000.01, false}, {-10000000000000.01, false},
      {kMax, false}, {-9.2e18, false},
  };
  for (const auto& c : prices) {
    SCOPED_TRACE("target_price " + c.value.dump());
    const int64_t before = ws.count("SELECT count(*) FROM styles");
    ApiReply reply = style(c.value);
    if (c.taken) {
      EXPECT_EQ(reply.status, 201) << reply.body.dump();
    } else {
      EXPECT_EQ(reply_text(reply), over + "target_price" + major);
      EXPECT_EQ(ws.count("SELECT count(*) FROM styles"), before);
    }
  }
  // The largest price taken is sold at the money bound exactly.
  const int64_t dearest = ws.count("SELECT id FROM styles WHERE target_price = 1e13");
  ApiReply sale = ws.call("POST", "/api/v1/sales/orders",
                          Json{{"customer_name", "Ayesha"},
                               {"channel", "facebook"},
                               {"lines", Json::array({Json{{"style_id", dearest},
                                                           {"colourway", "Navy"},
                                                           {"size_unspecified", true},
                                                           {"qty", 1}}})}});
  ASSERT_EQ(sale.status, 201) << sale.body.dump();
  EXPECT_EQ(sale.body["sales_order"]["total_minor"], kMoneyBoundMinor);
}

// An order's agreed total (its pieces × its unit cost) past the money bound
// is refused before anything is written, on each road that places or
// changes one, named by what the request sent (the price's source, the
// quantities), never by agreed_total_minor; it used to be held at 2^63-1.
TEST(MoneyBounds, AnAgreedTotalPastTheBoundIsRefusedBeforeAnythingIsWritten) {
  ProductionWorkspace ws;
  ws.db().exec(
      "INSERT INTO cost_sheets (id, style_id, sheet_no, status, currency, "
      "total_cost_per_pc_minor) VALUES (1, 1, 1, 'approved', 'USD', 10000000000000);");
  auto direct = [&](Json extra) {
    Json body{{"vendor_id", ws.vendor_id}, {"version_id", ws.version_id}, {"order_kind", "bulk"}};
    body.update(extra);
    return ws.place(std::move(body));
  };
  auto rows = [](int64_t each) {
    return Json::array({Json{{"colourway_id", 5}, {"size_label", "M"}, {"quantity", each}},
                        Json{{"colourway_id", 7}, {"size_label", "M"}, {"quantity", each}}});
  };
  // The fixture's packet grid holds 175 pieces.
  auto award = [&](std::optional<int64_t> quote, bool sheet) {
    const int64_t recipient = ws.accepted_recipient();
    if (quote) ws.quote(recipient, *quote, std::nullopt);
    if (sheet) ws.db().execute("UPDATE rfq_packets SET cost_sheet_id = 1");
    return ws.place(Json{{"rfq_recipient_id", recipient}});
  };
  const std::string over = "400 validation: validation error: ";
  const std::string bound = " must come to at most 1000000000000000";
  const struct {
    const char* name;
    std::function<ApiReply()> place;
    std::string expected;  // "" for 201
  } cases[] = {
      {"quantity_total at the bound",
       [&] {
         return direct({{"quantity_total", 1000}, {"unit_cost_minor", 1'000'000'000'000}});
       },
       ""},
      {"quantity_total one piece over",
       [&] {
         return direct({{"quantity_total", 1001}, {"unit_cost_minor", 1'000'000'000'000}});
       },
       over + "quantity_total × unit_cost_minor" + bound},
      // The probe's order: 10^9 pieces at 10^15, which the total held at 2^63-1.
      {"both figures at their own bounds",
       [&] {
         return direct({{"quantity_total", kPieceBound}, {"unit_cost_minor", kMoneyBoundMinor}});
       },
       over + "quantity_total × unit_cost_minor" + bound},
      {"explicit rows at the bound",
       [&] {
         return direct({{"quantities", rows(kPieceBound)}, {"unit_cost_minor", 500'000}});
       },
       ""},
      {"explicit rows over",
       [&] {
         return direct({{"quantities", rows(kPieceBound)}, {"unit_cost_minor", 500'001}});
       },
       over + "the sum of quantities × unit_cost_minor" + bound},
      {"priced by a cost sheet",
       [&] {
         return direct({{"quantity_total", 101}, {"cost_sheet_id", 1}});
       },
       over + "quantity_total × the cost sheet's cost per piece" + bound},
      {"an award at the bound", [&] { return award(5'714'285'714'285, false); }, ""},
      {"an award priced by its quote", [&] { return award(5'714'285'714'286, false); },
       over + "the packet's quantities × the accepted quote's unit_cost_minor" + bound},
      {"an award priced by the packet's sheet", [&] { return award(std::nullopt, true); },
       over + "the packet's quantities × the cost sheet's cost per piece" + bound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = ws.written();
    ApiReply reply = c.place();
    if (c.expected.empty()) {
      ASSERT_EQ(reply.status, 201) << reply.body.dump();
      EXPECT_LE(reply.body["agreed_total_minor"].get<int64_t>(), kMoneyBoundMinor);
    } else {
      EXPECT_EQ(reply_text(reply), c.expected);
      EXPECT_EQ(ws.written(), before);
    }
  }

  // A quantity update that would take the first order (10^15 already) past it.
  const int64_t full = ws.count("SELECT min(id) FROM production_orders");
  const int64_t row =
      ws.count("SELECT max(id) FROM production_quantities WHERE production_order_id = " +
               std::to_string(full));
  const int64_t pieces =
      ws.count("SELECT quantity FROM production_quantities WHERE id = " + std::to_string(row));
  const std::string stored = ws.text(
      "SELECT group_concat(quantity) || '|' || (SELECT quantity_total || '/' || "
      "agreed_total_minor FROM production_orders WHERE id = " +
      std::to_string(full) + ") FROM production_quantities");
  ApiReply more =
      ws.call("POST", "/api/v1/production/orders/" + std::to_string(full) + "/quantities",
              Json{{"quantities", Json::array({Json{{"id", row}, {"quantity", pieces + 1}}})}});
  EXPECT_EQ(reply_text(more), over + "the order's quantities × its unit_cost_minor" + bound);
  EXPECT_EQ(ws.text("SELECT group_concat(quantity) || '|' || (SELECT quantity_total || '/' || "
                    "agreed_total_minor FROM production_orders WHERE id = " +
                    std::to_string(full) + ") FROM production_quantities"),
            stored);
  EXPECT_EQ(stored.substr(stored.find('|')), "|1000/1000000000000000");
}

// A direct order's unit cost that is no integer the program can hold (beyond
// 64 bits, a fraction, a text) is refused naming it, where it used to be read
// as no price and the order placed without one; null still means no price.
TEST(MoneyBounds, ADirectUnitCostThatIsNoIntegerIsRefused) {
  ProductionWorkspace ws;
  const struct {
    const char* name;
    Json cost;
  } refused[] = {
      {"2^63", Json(uint64_t{1} << 63)},
      {"2^64-1", Json(std::numeric_limits<uint64_t>::max())},
      {"a fraction", 12.5},
      {"a whole number written as a decimal", 1200.0},
      {"beyond 64 bits as a decimal", 1e19},
      {"a text", "1200"},
      {"a flag", true},
      {"a list", Json::array({1200})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const std::string before = ws.written();
    EXPECT_EQ(reply_text(direct_piece(ws, c.cost)),
              "400 validation: non-integer field: unit_cost_minor");
    EXPECT_EQ(ws.written(), before);
  }
  ApiReply unpriced = direct_piece(ws, nullptr);
  ASSERT_EQ(unpriced.status, 201) << unpriced.body.dump();
  EXPECT_EQ(unpriced.body["unit_cost_minor"], nullptr);
  EXPECT_EQ(unpriced.body["unit_cost_source"], nullptr);
}

}  // namespace
}  // namespace loomaris
