// Every route of the lab through the request driver program on a workspace
// whose season is closed, with what it stored read back by the sqlite3 shell.
#include <gtest/gtest.h>

#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;

// The steps share one workspace and run in order. Ids written into later paths, such as
// decisions/1 or experiments/1, belong to rows that earlier steps made, so moving, adding or
// dropping a step can break the ones after it as well as the totals read back at the end.
TEST(RndDriver, EveryRouteAnswersOnAClosedSeason) {
  testing::TempDir dir;
  // Starts at -1 so that a run which never sets the status cannot pass for the 0 asserted below.
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
  // No image is written at this path: the asset row alone carries the swatch and match steps.
  const std::string swatch = (dir.path() / "generations" / "swatch.png").string();
  // The figures hang together and the review step depends on them. 10 received less 8 sold leaves
  // the 2 on hand; 8 of 10 is 80 percent, past the 70 percent mark, and the sale falls 3.25 days
  // after the receipt, which the review gives as 3. The target price of 1500 and the order line's
  // 150000 minor units are the same amount. Change one and its partners must follow.
  ASSERT_EQ(testing::workspace_sqlite(dir.path(), R"SQL(
INSERT INTO users (id, username, role, password_hash) VALUES (3, 'mitu', 'Marketer', 'x');
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027'), (2, 'Winter 2027');
INSERT INTO categories (id, name) VALUES (1, 'Panjabi');
INSERT INTO styles (id, season_id, code, name, category_id, target_price) VALUES (1, 1, 'PJ-01', 'Panjabi', 1, 1500);
INSERT INTO stock_items (id, season_id, style_id, colourway, size_label, qty) VALUES (1, 1, 1, 'Navy', 'M', 2);
INSERT INTO stock_movements (stock_item_id, kind, qty_delta, created_at) VALUES
  (1, 'grn', 10, '2027-01-01 00:00:00'), (1, 'sale', -8, '2027-01-04 06:00:00');
INSERT INTO sales_orders (id, order_no, season_id, customer_name, channel, status) VALUES (1, 'SO-1', 1, 'Rina', 'instagram', 'delivered');
INSERT INTO sales_order_lines (sales_order_id, style_id, colourway, unit_price_minor, qty, line_total_minor) VALUES (1, 1, 'Navy', 150000, 8, 1200000);
INSERT INTO cost_sheets (style_id, status, currency, sell_through_bps) VALUES (1, 'approved', 'BDT', 7500);
INSERT INTO assets (id, kind, path, original_name) VALUES (1, 'swatch_image', ')SQL" +
                                                      swatch +
                                                      R"SQL(', 'navy.png');
)SQL"),
            "");
  // Each request is paired with a fragment of the reply expected for it. The price steps build on
  // each other: 150000 against a rival's 135000 is 15000 minor units, or ৳ 150, above; an override
  // of 140000 cuts the gap to 5000, within the band; with the price deleted there is no data left
  // to judge. The second import has its keys in another order and a blank note, yet counts as the
  // pack already imported.
  drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/seasons/1/close","body":{}})",
           R"("status":"archived")"},
          {R"({"method":"GET","path":"/api/v1/rnd/review?season_id=1"})",
           R"("days_to_70pct":3,"decision":null,"on_hand":2,"planned_sell_through_bps":7500,"price_minor":150000,"received":10,)"},
          {R"({"method":"PUT","path":"/api/v1/rnd/decisions","body":{"style_id":1,"from_season_id":1,"decision":"carry_over","target_season_id":2,"actor_id":3}})",
           R"("decided_by":"mitu",)"},
          {R"({"method":"POST","path":"/api/v1/rnd/decisions/1/carry","body":{"actor_id":3}})",
           R"("already_carried":false,"created":true,)"},
          {R"({"method":"GET","path":"/api/v1/rnd/review?season_id=1"})",
           R"("decision_progress":{"decided":1,"styles_in_scope":1})"},
          {R"({"method":"POST","path":"/api/v1/rnd/comp-items","body":{"name":"Aarong panjabi","style_id":1,"actor_id":3}})",
           R"("ours_minor":150000,"ours_override_minor":null,"ours_source":"style",)"},
          {R"({"method":"PUT","path":"/api/v1/rnd/comp-items/1/prices/1","body":{"price_minor":135000,"observed_on":"2026-12-20"}})",
           R"("verdict":"above","verdict_label":"৳ 150 above cheapest — justify or reprice")"},
          {R"({"method":"PUT","path":"/api/v1/rnd/comp-items/1","body":{"ours_override_minor":140000}})",
           R"("verdict":"within_band",)"},
          {R"({"method":"DELETE","path":"/api/v1/rnd/comp-items/1/prices/1","body":{}})",
           R"("verdict":"no_data",)"},
          {R"({"method":"GET","path":"/api/v1/rnd/comp-items"})", R"({"items":[{)"},
          {R"({"method":"DELETE","path":"/api/v1/rnd/comp-items/1","body":{}})",
           R"({"deleted":1})"},
          {R"({"method":"POST","path":"/api/v1/rnd/trends","body":{"title":"Block prints"}})",
           R"("source":"spotted",)"},
          {R"({"method":"POST","path":"/api/v1/rnd/trend-packs/import","body":{"pack":{"pack":"Festive","trends":[{"title":"Jamdani"}]},"source_file":"festive.json"}})",
           R"("already_imported":false,)"},
          {R"({"method":"POST","path":"/api/v1/rnd/trend-packs/import","body":{"pack":{"trends":[{"title":"Jamdani","note":" "}],"pack":"Festive"}}})",
           R"("already_imported":true,)"},
          {R"({"method":"GET","path":"/api/v1/rnd/trend-packs"})",
           R"("current_pack_label":"Festive",)"},
          {R"({"method":"GET","path":"/api/v1/rnd/trends"})", R"("pack_label":"Festive",)"},
          {R"({"method":"DELETE","path":"/api/v1/rnd/trends/1","body":{}})", R"({"deleted":1})"},
          {R"({"method":"POST","path":"/api/v1/rnd/experiments","body":{"title":"Linen blend","season_id":1,"style_id":1}})",
           R"("status":"planned",)"},
          {R"({"method":"PUT","path":"/api/v1/rnd/experiments/1","body":{"status":"concluded","outcome":"sold out"}})",
           R"("outcome":"sold out",)"},
          {R"({"method":"GET","path":"/api/v1/rnd/experiments"})",
           R"("season":{"id":1,"name":"Eid 2027"},)"},
          {R"({"method":"GET","path":"/api/v1/rnd/swatches"})", R"("label":"navy.png")"},
          {R"({"method":"POST","path":"/api/v1/rnd/match-requests","body":{"swatch_asset_id":1}})",
           R"("gen_state":"queued",)"},
          {R"({"method":"GET","path":"/api/v1/rnd/match-requests"})", R"("gen_state":"queued",)"},
      });
  // The shell prints the five queries' rows in order. Carrying the style over leaves PJ-01 in both
  // seasons. Two trends were added and the first deleted, so one remains, and the repeated import
  // added none. Fourteen steps write to the lab; 13 audit rows is that number less the repeated
  // import. A new writing step has to raise it.
  EXPECT_EQ(testing::workspace_sqlite(
                dir.path(),
                "SELECT status FROM seasons WHERE id = 1; SELECT season_id, code FROM styles ORDER "
                "BY id; SELECT count(*) FROM rnd_trends; SELECT kind, status FROM jobs; "
                "SELECT count(*) FROM audit_log WHERE action LIKE 'rnd.%';"),
            "archived\n1|PJ-01\n2|PJ-01\n1\nmatch|queued\n13\n");
}

}  // namespace
}  // namespace loomaris
