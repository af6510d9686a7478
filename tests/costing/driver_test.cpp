// A style's frozen pack costed, edited, recalculated and approved through the
// request driver program, on a workspace whose pack was written with the
// sqlite3 shell (the frozen version as a version row with its issue time).
#include <gtest/gtest.h>

#include <sstream>

#include "json/strict_reader.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// The sqlite3 shell's output for `sql` on the workspace database.
std::string sqlite(const testing::TempDir& dir, const std::string& sql) {
  return testing::run_command("sqlite3 " +
                              testing::shell_quote((dir.path() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

TEST(CostingDriver, AFrozenPackIsCostedEditedRecalculatedAndApproved) {
  testing::TempDir dir;
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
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
  struct Step {
    const char* request;
    const char* reply;
  } steps[] = {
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
  };
  std::string input;
  for (const auto& s : steps) input += std::string(s.request) + "\n";
  auto lines = testing::run_driver(dir.path(), input, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), std::size(steps));
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(steps[i].reply), std::string::npos) << steps[i].request << "\n"
                                                                << lines[i];
    EXPECT_NO_THROW(json::parse_strict(lines[i]));
  }
  EXPECT_EQ(sqlite(dir,
                   "SELECT status, approved_by_user_id, target_price_minor FROM cost_sheets;"
                   "SELECT user_id, detail FROM audit_log WHERE action = "
                   "'style.target_price_update';"),
            "approved|1|4000\n1|Cost sheet #1 approved: style PJ-01 target price 4000 -> 7883 "
            "(minor units, BDT)\n");
}

}  // namespace
}  // namespace loomaris
