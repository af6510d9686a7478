// A style's frozen pack costed, edited, recalculated and approved through the
// request driver program: once on a pack frozen by the freeze route itself,
// once on a workspace whose frozen version was written with the sqlite3 shell.
#include <gtest/gtest.h>

#include <sstream>

#include "lab/lab_fixture.hpp"
#include "lab/pack_builder.hpp"
#include "lab/working_version.hpp"
#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;

// The sqlite3 shell's output for `sql` on the workspace database.
std::string sqlite(const testing::TempDir& dir, const std::string& sql) {
  return testing::workspace_sqlite(dir.path(), sql);
}

// The ids are written out in the SQL because the requests below name them literally. The steps
// build on each other: the sheet is created, edited, calculated and approved in turn, and the last
// edit must be refused because of the approval before it.
TEST(CostingDriver, AFrozenPackIsCostedEditedRecalculatedAndApproved) {
  testing::TempDir dir;
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  // The inserts that follow need the tables this first run creates, so the test stops here if it
  // failed.
  ASSERT_EQ(status, 0);
  // Version 1 has an issue time and is therefore frozen; version 2 has none and is the working
  // draft. Its fabric costs 999 instead of 350, so a sheet that read the wrong version would show
  // a different direct cost. The fabric's currency is in lower case and the thread has none, and
  // both must fit a BDT sheet. Inserts print nothing, hence the empty text expected.
  ASSERT_EQ(sqlite(dir, R"SQL(
INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'nadia', 'CEO', 'x', 1);
INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');
INSERT INTO styles (id, season_id, code, name, target_price, moq_per_colour)
  VALUES (1, 1, 'PJ-01', 'Panjabi', 40.0, 300);
INSERT INTO tech_packs (id, style_id, current_version_id) VALUES (1, 1, 2);
INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, lifecycle_status,
  source, snapshot_json, snapshot_hash, change_summary, issued_at)
VALUES (1, 1, 1, 'v1', 'Issued for Proto', 'human', '{}', 'aa', 'First issue',
        '2027-01-05 10:00:00'),
       (2, 1, 2, 'v2', 'Draft', 'human', '{}', '', 'Working draft', NULL);
INSERT INTO tech_pack_bom_lines (id, version_id, line_code, group_name, component, specification,
  consumption_per_pc, unit, wastage_pct, unit_cost_minor, currency, sort_order)
VALUES (10, 1, 'F-01', 'main fabric', 'Shell', '100% cotton', 1.25, 'yd', 4, 350, 'bdt', 0),
       (11, 1, 'T-01', 'thread', 'Thread', '', 1.6, 'cone', 3, 120, NULL, 1),
       (20, 2, 'F-01', 'main fabric', 'Shell', '100% cotton', 1.25, 'yd', 4, 999, 'BDT', 0);
)SQL"),
            "");
  // Each pair is a request and a piece of the reply it must give. The two BOM lines cost 455 + 198
  // = 653, and the sewing line added by the edit makes 1153. With an overhead of 1200 x 500 / 300
  // = 2000 the total is 3153, and the factor of 2.5 suggests 7883. Until the approval the target
  // stays 4000, from the style's 40.0; the approval is asked to update it, so the style then reads
  // 78.83.
  drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/styles/1/cost-sheets","body":{"currency":"bdt","version_id":1,"actor_id":1}})",
           R"("direct_cost_minor":653,"id":1,"lines":[{"amount_minor":455,"bom_line_code":"F-01","bom_line_id":10,"consumption":1.25,"cost_sheet_id":1,"description":"Shell — 100% cotton","id":1,"line_type":"fabric")"},
          {R"({"method":"PUT","path":"/api/v1/cost-sheets/1","body":{"actor_id":1,"overhead_base_per_pc_minor":1200,"overhead_base_volume":500,"user_volume":300,"price_factor_bps":25000,"lines":[{"line_type":"fabric","description":"Shell — 100% cotton","bom_line_id":10,"consumption":1.25,"unit":"yd","wastage_pct":4,"unit_cost_minor":350},{"line_type":"trim","description":"Thread","bom_line_id":11,"consumption":1.6,"unit":"cone","wastage_pct":3,"unit_cost_minor":120,"sort_order":1},{"line_type":"CM","description":"Sewing","amount_minor":500,"sort_order":2}]}})",
           R"("direct_cost_minor":1153,)"},
          {R"({"method":"POST","path":"/api/v1/cost-sheets/1/calculate","body":{"actor_id":1}})",
           R"("margin_bps":6000,)"},
          {R"({"method":"GET","path":"/api/v1/cost-sheets/1"})",
           R"("stale":false,"stale_reason":null,"status":"draft","style_id":1,"suggested_price_minor":7883,"target_price_minor":4000,"tech_pack_id":1,"total_cost_per_pc_minor":3153,)"},
          {R"({"method":"POST","path":"/api/v1/cost-sheets/1/approve","body":{"actor_id":1,"update_style_target_price":true}})",
           R"("status":"approved")"},
          {R"({"method":"GET","path":"/api/v1/styles/1"})", R"("target_price":78.83)"},
          {R"({"method":"GET","path":"/api/v1/styles/1/cost-summary"})",
           R"("margin_bps":6000,"sheet_id":1,"sheet_no":1,"suggested_price_minor":7883,"total_cost_per_pc_minor":3153,"version_id":1},"sheet_count":1,"stale_drafts":0,"style_code":"PJ-01","style_id":1,"target_price_minor":7883})"},
          {R"({"method":"PUT","path":"/api/v1/cost-sheets/1","body":{"actor_id":1}})",
           R"({"body":{"error":{"code":"invalid_transition","message":"invalid status transition: cost sheet 1 is approved — only a draft can be edited"}},"status":409})"},
          {R"({"method":"GET","path":"/api/v1/styles/1/cost-sheets"})", R"("sheet_no":1,)"},
      });
  // The sheet keeps the target of 4000 it was compared with, while the audit entry records the
  // style's move from 4000 to 7883. The tables are read directly, since the replies above do not
  // show who approved or what was logged.
  EXPECT_EQ(sqlite(dir,
                   "SELECT status, approved_by_user_id, target_price_minor FROM cost_sheets;"
                   "SELECT user_id, detail FROM audit_log WHERE action = "
                   "'style.target_price_update';"),
            "approved|1|4000\n1|Cost sheet #1 approved: style PJ-01 target price 4000 -> 7883 "
            "(minor units, BDT)\n");
}

// Here the freeze route makes the frozen versions, so this covers the passage from a working
// version to a frozen one that the test above writes by hand.
TEST(CostingDriver, APackFrozenByTheFreezeRouteIsCostedAndTheNextFreezeIsCostedAnew) {
  testing::TestWorkspace ws;
  auto& db = ws.core().db;
  // User 1 must exist before the first step, because every request that writes names this user as
  // its actor.
  db.exec(
      "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES (1, 'nadia', 'CEO', "
      "'x', 1)");
  int64_t pack = testing::insert_pack(db);
  // The request paths below have the pack id written in them, so any other id would send the steps
  // to the wrong pack.
  ASSERT_EQ(pack, 1);
  // This becomes the target of 4000 minor units that sheet 2 still shows after its calculation,
  // just before the approval replaces it.
  db.exec("UPDATE styles SET target_price = 40.0 WHERE id = 1");
  // Two BOM lines of 1.25 m at 3 % wastage and 250 BDT: 322 each.
  testing::fill_version(db, pack, lab::create_first_working_version(db, pack));
  // The second freeze is costed as 1.25 x 1.03 x 300 = 386.25, so 386, plus the unchanged 322,
  // which is 708. The edit that sends only the sewing line has a total of 500 + 2000 = 2500 and a
  // price of 6250, a margin of 6000. After the calculation the total is 708 + 500 + 2000 = 3208
  // and the price 8020. Sheet 1 remains a draft on version 1 and is not counted as stale.
  drive_steps(
      ws.dir(),
      {
          {R"({"method":"POST","path":"/api/v1/tech-packs/1/versions","body":{"actor_id":1,"change_summary":"First issue"}})",
           R"("status":201)"},
          {R"({"method":"POST","path":"/api/v1/styles/1/cost-sheets","body":{"currency":"BDT","version_id":1,"actor_id":1}})",
           R"("direct_cost_minor":644,)"},
          // The working version's fabric gets dearer; the sheet stays with frozen v1.
          {R"({"method":"PUT","path":"/api/v1/tech-packs/1/bom","body":{"actor_id":1,"bom":[{"line_code":"B-0","group_name":"main fabric","component":"Poplin","consumption_per_pc":1.25,"unit":"m","wastage_pct":3.0,"unit_cost_minor":300,"currency":"BDT"},{"line_code":"B-1","group_name":"trim","component":"Poplin","consumption_per_pc":1.25,"unit":"m","wastage_pct":3.0,"unit_cost_minor":250,"currency":"BDT","sort_order":1}]}})",
           R"("status":200)"},
          {R"({"method":"GET","path":"/api/v1/cost-sheets/1"})",
           R"("stale":false,"stale_reason":null,"status":"draft")"},
          {R"({"method":"POST","path":"/api/v1/tech-packs/1/versions","body":{"actor_id":1,"change_summary":"Dearer fabric"}})",
           R"("status":201)"},
          {R"({"method":"POST","path":"/api/v1/styles/1/cost-sheets","body":{"currency":"bdt","version_id":2,"actor_id":1}})",
           R"("direct_cost_minor":708,)"},
          // Only a hand-made line is sent; the calculation brings the BOM lines back.
          {R"({"method":"PUT","path":"/api/v1/cost-sheets/2","body":{"actor_id":1,"price_factor_bps":25000,"overhead_base_per_pc_minor":1200,"overhead_base_volume":500,"user_volume":300,"lines":[{"line_type":"CM","description":"Sewing","amount_minor":500,"sort_order":9}]}})",
           R"("margin_bps":6000,)"},
          {R"({"method":"POST","path":"/api/v1/cost-sheets/2/calculate","body":{"actor_id":1}})",
           R"("suggested_price_minor":8020,"target_price_minor":4000,"tech_pack_id":1,"total_cost_per_pc_minor":3208,)"},
          {R"({"method":"POST","path":"/api/v1/cost-sheets/2/approve","body":{"actor_id":1,"update_style_target_price":true}})",
           R"("status":"approved")"},
          {R"({"method":"GET","path":"/api/v1/styles/1/cost-summary"})",
           R"("sheet_id":2,"sheet_no":2,"suggested_price_minor":8020,"total_cost_per_pc_minor":3208,"version_id":2},"sheet_count":2,"stale_drafts":0,"style_code":"ST-1","style_id":1,"target_price_minor":8020})"},
      });
}

}  // namespace
}  // namespace loomaris
