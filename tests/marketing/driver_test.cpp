// A campaign's copies from draft to approved to posted through the request
// driver program, one copy directly and one through the approvals inbox's
// decision, checked afterwards with the sqlite3 shell.
#include <gtest/gtest.h>

#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

// Seeds a workspace through the sqlite3 shell, sends it a fixed series of JSON requests through
// the driver program, and then reads the rows back through the shell. The steps build on each
// other: the sms copy is written first and gets id 1, fb gets id 2, and the inbox requests use
// those ids. Changing the order of the steps therefore changes what later ones refer to.
TEST(MarketingDriver, ACampaignsCopiesGoFromDraftToApprovedToPosted) {
  testing::TempDir dir;
  // Starts at -1 so that a status the driver run never set cannot pass for success.
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
  // The inserts print nothing, so any output is an error. Users 1 and 3 are the actor ids in the
  // requests.
  ASSERT_EQ(testing::workspace_sqlite(dir.path(), R"SQL(
INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES
  (1, 'nadia', 'CEO', 'x', 1), (3, 'mitu', 'Marketer', 'x', 0);
INSERT INTO seasons (id, name, showroom_date) VALUES (1, 'Eid 2027', '2027-03-10');
INSERT INTO styles (id, season_id, code, name, target_price) VALUES (1, 1, 'PJ-01', 'Linen Panjabi', 1250);
)SQL"),
            "");
  // Each step pairs a request with a piece of the reply it must produce. The social start is 14
  // days before the season's showroom date: 2027-03-10 gives 2027-02-24.
  testing::drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/marketing/campaigns","body":{"season_id":1,"style_id":1,"actor_id":3}})",
           R"("social_start_date":"2027-02-24")"},
          {R"({"method":"PUT","path":"/api/v1/marketing/campaigns/1/copies/sms","body":{"text":"Eid Mubarak! Linen Panjabi, ৳1,250.","actor_id":3}})",
           R"("status":"draft")"},
          {R"({"method":"PUT","path":"/api/v1/marketing/campaigns/1/copies/fb","body":{"text":"Eid in linen.","actor_id":3}})",
           R"("channel_key":"fb")"},
          {R"({"method":"POST","path":"/api/v1/marketing/campaigns/1/copies/sms/approve","body":{"actor_id":1}})",
           R"("approved_by_user_id":1)"},
          {R"({"method":"POST","path":"/api/v1/approvals/marketing/2","body":{"decision":"approve","actor_id":1}})",
           R"("status":"approved")"},
          {R"({"method":"POST","path":"/api/v1/marketing/campaigns/1/copies/sms/mark-posted","body":{"actor_id":1}})",
           R"("posted_by_user_id":1)"},
          {R"({"method":"POST","path":"/api/v1/marketing/campaigns/1/copies/fb/mark-posted","body":{"actor_id":1}})",
           R"("posted_by_user_id":1)"},
          {R"({"method":"POST","path":"/api/v1/approvals/marketing/1","body":{"decision":"reject","actor_id":1}})",
           R"("message":"conflict: this copy is already marked posted")"},
          {R"({"method":"GET","path":"/api/v1/marketing/campaigns/1"})",
           R"("posting_plan":{"approved_not_posted":[],"posted":[{)"},
      });
  // The refused rejection of copy 1 leaves no trace: both rows stay approved and posted, and the
  // log has no reject action. Writing the two texts is not logged either.
  EXPECT_EQ(testing::workspace_sqlite(dir.path(),
                                      "SELECT id, status, approved_by_user_id, posted_by_user_id, "
                                      "posted_at IS NOT NULL FROM marketing_copies ORDER BY id;"
                                      "SELECT action FROM audit_log WHERE action LIKE "
                                      "'marketing.%' ORDER BY id;"),
            "1|approved|1|1|1\n2|approved|1|1|1\n"
            "marketing.campaign.create\nmarketing.copy.approve\nmarketing.copy.approve\n"
            "marketing.copy.mark_posted\nmarketing.copy.mark_posted\n");
}

}  // namespace
}  // namespace loomaris
