// Whole numbers at entry: each member a screen fills from a whole-number
// input (a cost sheet's planned quantity and volumes, a season's unit
// target, a style's MOQ and lead days, an order's or a packet's total, an
// order's quantities, a sale's pieces) takes an integer, and refuses a whole
// number past 2^63 either way (JSON reads 10^20 as a float, 2^63 as an
// unsigned) naming the member, with nothing written. It used to be read as no
// value, so the request answered success with the column as it was (or
// cleared).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "production/production_fixture.hpp"

namespace loomaris {
namespace {

using testing::ProductionWorkspace;
using testing::reply_text;

TEST(WholeNumbers, EachMemberRefusesAWholeNumberBeyond64Bits) {
  ProductionWorkspace ws;
  ApiReply sheet = ws.call("POST", "/api/v1/styles/1/cost-sheets", Json{{"currency", "BDT"}});
  ASSERT_EQ(sheet.status, 201) << sheet.body.dump();
  const std::string sheet_id = std::to_string(sheet.body["id"].get<int64_t>());
  const std::string sheet_path = "/api/v1/cost-sheets/" + sheet_id;
  const int64_t order = ws.place_direct(ws.version_id);
  const int64_t row = ws.count("SELECT min(id) FROM production_quantities");
  int styles = 0;

  auto member_of = [](const char* name, const Json& value) { return Json{{name, value}}; };
  auto put_sheet = [&](const char* name) {
    return
        [&, name](const Json& value) { return ws.call("PUT", sheet_path, member_of(name, value)); };
  };
  auto new_style = [&](const char* name) {
    return [&, name](const Json& value) {
      Json body{{"season_id", 1}, {"code", "WN-" + std::to_string(++styles)}, {"name", "Whole"}};
      body[name] = value;
      return ws.call("POST", "/api/v1/styles", std::move(body));
    };
  };
  auto order_row = [&](const char* name) {
    return [&, name](const Json& value) {
      Json edit{{"id", row}};
      edit[name] = value;
      return ws.call("POST", "/api/v1/production/orders/" + std::to_string(order) + "/quantities",
                     Json{{"quantities", Json::array({edit})}});
    };
  };
  struct Member {
    const char* name;
    std::function<ApiReply(const Json&)> send;
    std::string stored;  // what a refusal leaves as it was
  };
  const std::string sheet_columns =
      "SELECT quote(quantity_basis) || '|' || quote(overhead_base_volume) || '|' || "
      "quote(user_volume) FROM cost_sheets WHERE id = " +
      sheet_id;
  const Member members[] = {
      {"quantity_basis", put_sheet("quantity_basis"), sheet_columns},
      {"overhead_base_volume", put_sheet("overhead_base_volume"), sheet_columns},
      {"user_volume", put_sheet("user_volume"), sheet_columns},
      {"quantity_basis",
       [&](const Json& value) {
         return ws.call("POST", "/api/v1/styles/1/cost-sheets",
                        Json{{"currency", "BDT"}, {"quantity_basis", value}});
       },
       "SELECT group_concat(quote(quantity_basis)) FROM cost_sheets"},
      {"unit_target",
       [&](const Json& value) {
         return ws.call("PUT", "/api/v1/seasons/1", member_of("unit_target", value));
       },
       "SELECT quote(unit_target) FROM seasons"},
      {"moq_per_colour", new_style("moq_per_colour"), "SELECT count(*) || '' FROM styles"},
      {"lead_days", new_style("lead_days"), "SELECT count(*) || '' FROM styles"},
      {"quantity_total",
       [&](const Json& value) {
         return ws.place(Json{{"vendor_id", ws.vendor_id},
                              {"version_id", ws.version_id},
                              {"order_kind", "bulk"},
                              {"quantity_total", value}});
       },
       "SELECT count(*) || '' FROM production_orders"},
      {"quantity", order_row("quantity"),
       "SELECT group_concat(quantity || '/' || produced_qty) FROM production_quantities"},
      {"produced_qty", order_row("produced_qty"),
       "SELECT group_concat(quantity || '/' || produced_qty) FROM production_quantities"},
      {"quantity_total",
       [&](const Json& value) {
         return ws.create(Json{
             {"version_id", ws.version_id}, {"packet_type", "bulk"}, {"quantity_total", value}});
       },
       "SELECT count(*) || '' FROM rfq_packets"},
      {"qty",
       [&](const Json& value) {
         return ws.call("POST", "/api/v1/sales/orders",
                        Json{{"customer_name", "Ayesha"},
                             {"channel", "facebook"},
                             {"lines", Json::array({Json{{"style_id", 1},
                                                         {"colourway", "Navy"},
                                                         {"unit_price_minor", 150000},
                                                         {"size_unspecified", true},
                                                         {"qty", value}}})}});
       },
       "SELECT count(*) || '' FROM sales_orders"},
  };
  const struct {
    const char* what;
    Json value;
  } refused[] = {
      {"10^20, read as a float", Json::parse("100000000000000000000")},
      {"2^63, read as unsigned", Json::parse("9223372036854775808")},
      {"below -2^63", Json::parse("-9223372036854775809")},
      {"2^64 written as a float", 1.8446744073709552e19},
  };
  for (const Member& m : members) {
    for (const auto& c : refused) {
      SCOPED_TRACE(std::string(m.name) + " = " + c.what);
      const std::string before = ws.text(m.stored);
      EXPECT_EQ(reply_text(m.send(c.value)),
                std::string("400 validation: non-integer field: ") + m.name);
      EXPECT_EQ(ws.text(m.stored), before);
    }
    // The member is read at all: a small whole number is taken and kept.
    SCOPED_TRACE(std::string(m.name) + " = 7");
    const std::string before = ws.text(m.stored);
    ApiReply taken = m.send(7);
    EXPECT_LT(taken.status, 300) << taken.body.dump();
    EXPECT_NE(ws.text(m.stored), before);
  }
  EXPECT_EQ(ws.text(sheet_columns), "7|7|7");
}

}  // namespace
}  // namespace loomaris
