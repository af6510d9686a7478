// The production list and detail views: filters, progress, the newer frozen
// version, the pack facts, the service link and the stock receipt.
#include <gtest/gtest.h>

#include <string>

#include "production/production_fixture.hpp"

namespace loomaris::production {
namespace {

using testing::error_message;
using testing::ProductionWorkspace;

// Returns the order numbers in the order of the reply, or the status and message when the request
// fails, so one table can hold both lists and refusals. An empty result means a successful list
// without orders.
std::string listed(ProductionWorkspace& ws, const std::string& query) {
  auto reply = ws.call("GET", "/api/v1/production/orders" + query);
  if (reply.status != 200) return std::to_string(reply.status) + " " + error_message(reply);
  std::string out;
  for (const auto& order : reply.body["production_orders"]) {
    out += (out.empty() ? "" : " ") + order["order_no"].get<std::string>();
  }
  return out;
}

TEST(OrderViews, ListFilters) {
  ProductionWorkspace ws;
  // Order 1 is placed directly and order 2 from a quote recipient, so the recipient filter can
  // tell them apart while the vendor and style filters match both.
  ws.place_direct(ws.version_id);
  const int64_t r = ws.accepted_recipient();
  ASSERT_EQ(ws.place(Json{{"rfq_recipient_id", r}}).status, 201);
  ws.db().exec("UPDATE production_orders SET status = 'in_production' WHERE id = 1");
  struct Case {
    std::string query;
    std::string expected;
  };
  // Newest orders come first. An empty status is a filter that matches nothing, not a missing
  // filter, and case counts, so "Placed" finds none. Filters given together must all hold. An id
  // that is no number is a 400 even beside a valid filter, while an unused id such as style 2
  // gives an empty list.
  const Case cases[] = {
      {"", "PJ-01-PO-2 PJ-01-PO-1"},
      {"?status=in_production", "PJ-01-PO-1"},
      {"?status=", ""},
      {"?status=Placed", ""},
      {"?rfq_recipient_id=" + std::to_string(r), "PJ-01-PO-2"},
      {"?vendor_id=" + std::to_string(ws.vendor_id) + "&style_id=1", "PJ-01-PO-2 PJ-01-PO-1"},
      {"?style_id=2", ""},
      {"?vendor_id=abc", "400 query parameter 'vendor_id' must be an id"},
      {"?style_id=1&rfq_recipient_id=-", "400 query parameter 'rfq_recipient_id' must be an id"},
  };
  for (const auto& c : cases) EXPECT_EQ(listed(ws, c.query), c.expected) << c.query;
}

TEST(OrderViews, PercentComplete) {
  ProductionWorkspace ws;
  const int64_t id = ws.place_direct(ws.version_id, 3);
  struct Case {
    int64_t produced;
    int64_t ordered;
    int64_t percent;
  };
  // The share is cut to a whole number, so 1 of 3 gives 33, and it may pass 100, as 120 of 100
  // does. An ordered total of zero or below gives 0 instead of a division.
  const Case cases[] = {{1, 3, 33}, {120, 100, 120}, {5, 0, 0}, {5, -4, 0}};
  for (const auto& c : cases) {
    // The whole count goes to the row with the lowest id and the others are set to 0, so the sum
    // over the rows is exactly the number in the case.
    ws.db().execute(
        "UPDATE production_quantities SET produced_qty = CASE WHEN id = (SELECT min(id) FROM "
        "production_quantities) THEN ?1 ELSE 0 END",
        c.produced);
    // The quantity rows keep their ordered pieces, so the percentage follows the stored
    // quantity_total and not a fresh sum of the rows.
    ws.db().execute("UPDATE production_orders SET quantity_total = ?1", c.ordered);
    auto view = ws.order(id);
    EXPECT_EQ(view.body["produced_total"], c.produced);
    EXPECT_EQ(view.body["percent_complete"], c.percent) << c.produced << "/" << c.ordered;
  }
}

TEST(OrderViews, NewerFrozenVersionAndPackFacts) {
  ProductionWorkspace ws;
  Json snapshot = testing::two_colourway_snapshot();
  // A colourway without a name: it must not appear in the names listed for this version.
  snapshot["colourways"].push_back(Json{{"id", 8}});
  snapshot["poms"] = Json::array({Json::object(), Json::object()});
  // The fabric line stands second and in capitals, so it has to be found by its group, whatever
  // the case, and not by its place.
  snapshot["bom"] = Json::array({Json{{"group_name", "Trim"}, {"component", "Button"}},
                                 Json{{"group_name", "MAIN FABRIC"}, {"component", "Twill"}}});
  const int64_t v2 = ws.version(snapshot);
  Json no_component = testing::two_colourway_snapshot();
  // No group here is called main fabric, so the first line is taken as it is. The search does not
  // move on to the second line, although that one has a component.
  no_component["bom"] = Json::array(
      {Json{{"group_name", "Trim"}}, Json{{"group_name", "Shell"}, {"component", "Poplin"}}});
  no_component["qc_checkpoints"] = nullptr;
  const int64_t v3 = ws.version(no_component);
  ws.version(testing::two_colourway_snapshot(), "Draft", 1, false);  // working: never shown

  const int64_t on_v1 = ws.place_direct(ws.version_id);
  auto first = ws.order(on_v1).body;
  // Version 2 is newer than version 1 too, but the newest frozen one is reported.
  EXPECT_EQ(first["newer_version"], (Json{{"id", v3}, {"version_label", "v3"}, {"version_no", 3}}));
  EXPECT_EQ(first["version"]["id"], ws.version_id);
  EXPECT_EQ(first["pack_facts"], (Json{{"colourways", Json::array({"Navy", "Sand"})},
                                       {"expected_qc_checkpoints", Json::array()},
                                       {"main_fabric", nullptr},
                                       {"pom_count", 0}}));
  // The member is present and null as long as the order has no receipt.
  EXPECT_EQ(first["stock_receipt"], nullptr);

  auto second = ws.order(ws.place_direct(v2)).body;
  EXPECT_EQ(second["pack_facts"]["main_fabric"], "Twill");
  EXPECT_EQ(second["pack_facts"]["colourways"], Json::array({"Navy", "Sand"}));
  EXPECT_EQ(second["pack_facts"]["pom_count"], 2);

  auto third = ws.order(ws.place_direct(v3)).body;
  // Nothing frozen follows version 3, and the later working version does not count.
  EXPECT_EQ(third["newer_version"], nullptr);
  EXPECT_EQ(third["pack_facts"]["main_fabric"], nullptr);  // the first line has no component
  // A null in the snapshot is passed on as null and not turned into an empty list, which is what
  // the order on version 1 shows.
  EXPECT_EQ(third["pack_facts"]["expected_qc_checkpoints"], nullptr);

  EXPECT_EQ(error_message(ws.order(99)), "production order not found: id 99");
  EXPECT_EQ(error_message(ws.call("GET", "/api/v1/production/orders/x1")), "invalid id: x1");
}

TEST(OrderViews, ServiceLinkAndStockReceipt) {
  ProductionWorkspace ws;
  const int64_t r = ws.accepted_recipient();
  auto placed = ws.place(Json{{"rfq_recipient_id", r}});
  ASSERT_EQ(placed.status, 201);
  const int64_t id = placed.body["id"].get<int64_t>();
  EXPECT_EQ(placed.body["service_linked"], false);
  // The link is looked up through the quote recipient at the time of reading: the order itself is
  // not touched between the two checks, yet the answer changes.
  ws.db().execute("INSERT INTO job_sync_state (rfq_recipient_id, service_job_id) VALUES (?1, 'j')",
                  r);
  EXPECT_EQ(ws.order(id).body["service_linked"], true);

  // A receipt as completion leaves it: Navy S received in two movements, an unordered size.
  ws.db().execute("UPDATE production_orders SET status = 'completed' WHERE id = ?1;", id);
  ws.db().exec(
      "INSERT INTO stock_items (id, season_id, style_id, colourway, size_label, qty) VALUES "
      "(1, 1, 1, 'Navy', 'S', 0), (2, 1, 1, 'Navy', 'XS', 0);");
  ws.db().execute(
      "INSERT INTO stock_receipts (production_order_id, received_total, ordered_total, "
      "actor_user_id) VALUES (?1, 50, 175, NULL)",
      id);
  // The lines are summed from the movements of kind receipt: Navy S is 30 + 15 = 45, and the
  // adjustment of 7 stays out. The stock items keep a quantity of 0, so the figures cannot come
  // from there.
  ws.db().execute(
      "INSERT INTO stock_movements (stock_item_id, kind, qty_delta, production_order_id) VALUES "
      "(1, 'receipt', 30, ?1), (1, 'receipt', 15, ?1), (2, 'receipt', 5, ?1), (1, 'adjustment', "
      "7, ?1)",
      id);
  Json receipt = ws.order(id).body["stock_receipt"];
  EXPECT_EQ(receipt["order_no"], "PJ-01-PO-1");
  // The shortfall is the receipt's ordered total less its received total, 175 - 50 = 125.
  EXPECT_EQ(receipt["shortfall"], 125);
  EXPECT_EQ(receipt["actor_user_id"], nullptr);
  // Ordered lines come first, including those that received nothing, and received sizes that were
  // never ordered follow with an ordered_qty of 0. The received figures add up to 45 + 5 = 50.
  EXPECT_EQ(receipt["lines"], Json::parse(R"([
      {"colourway":"Navy","ordered_qty":40,"received_qty":45,"size_label":"S"},
      {"colourway":"Navy","ordered_qty":60,"received_qty":0,"size_label":"M"},
      {"colourway":"Sand","ordered_qty":30,"received_qty":0,"size_label":"S"},
      {"colourway":"Sand","ordered_qty":45,"received_qty":0,"size_label":"M"},
      {"colourway":"Navy","ordered_qty":0,"received_qty":5,"size_label":"XS"}])"));
}

TEST(OrderViews, TheListShowsEverySummaryAsTheDetailDoes) {
  // One order of a blacklisted vendor with pieces produced, one whose vendor
  // row is gone and one whose style row is gone: none drops out of the list.
  ProductionWorkspace ws;
  for (int i = 0; i < 3; ++i) ws.place_direct(ws.version_id, 10);
  // Foreign keys must be off while the ids 99 and 98 are written, since no vendor or style has
  // them, and they go back on before the views are read.
  ws.db().exec(
      "UPDATE production_quantities SET produced_qty = 2 WHERE production_order_id = 1;"
      "UPDATE vendors SET blacklisted = 1;"
      "PRAGMA foreign_keys = OFF;"
      "UPDATE production_orders SET vendor_id = 99 WHERE id = 2;"
      "UPDATE production_orders SET style_id = 98 WHERE id = 3;"
      "PRAGMA foreign_keys = ON;");
  auto list = ws.call("GET", "/api/v1/production/orders");
  ASSERT_EQ(list.status, 200);
  const Json& orders = list.body["production_orders"];
  ASSERT_EQ(orders.size(), 3u);
  std::string shown;
  for (const Json& summary : orders) {
    // Walks the members of the summary and not those of the detail, which may hold more; a member
    // missing from the detail or differing there fails under its own name.
    const Json detail = ws.order(summary["id"].get<int64_t>()).body;
    for (const auto& [key, value] : summary.items()) {
      EXPECT_EQ(detail[key], value) << key;
    }
    // dump() keeps a JSON null apart from a text, since texts come out in quotes.
    shown += summary["id"].dump() + ":" + summary["vendor_name"].dump() + "," +
             summary["vendor_blacklisted"].dump() + "," + summary["style_code"].dump() + "," +
             summary["style_name"].dump() + "," + summary["produced_total"].dump() + "," +
             summary["percent_complete"].dump() + "," + summary["origin"].dump() + " ";
  }
  // Newest first again. A missing vendor leaves its name and its blacklist flag null, not false,
  // and a missing style leaves code and name null. Order 1 has 16 pieces produced of 10 ordered,
  // hence 160 percent.
  EXPECT_EQ(shown,
            "3:\"Tex Ltd\",true,null,null,0,0,\"direct\" 2:null,null,\"PJ-01\",\"Panjabi\",0,0,"
            "\"direct\" 1:\"Tex Ltd\",true,\"PJ-01\",\"Panjabi\",16,160,\"direct\" ");
  // The 21 columns of the order and the eight members of its summary.
  EXPECT_EQ(orders[0].size(), 29u);
}

}  // namespace
}  // namespace loomaris::production
