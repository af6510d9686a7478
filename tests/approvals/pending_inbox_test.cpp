// The approvals inbox: the same reply for everyone, the three families always
// in their order, and the copies and posts that wait with words in them.
#include <gtest/gtest.h>

#include "support/fixed_clock.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

// The test compares this with the dumped reply as text, so the order of the families, the keys in
// alphabetical order and the empty arrays all count. A family with nothing waiting is still
// listed, with a count of 0.
const char* kEmptyInbox =
    R"({"due_social_posts":[],"families":[)"
    R"({"count":0,"key":"tech_packs","label":"Tech packs awaiting approval","screen":"tech-pack-lab"},)"
    R"({"count":0,"key":"cost_sheets","label":"Cost sheets awaiting approval","screen":"costing"},)"
    R"({"count":0,"key":"production_qc","label":"Production orders at final QC","screen":"production"}],)"
    R"("marketing_copies":[],"social_posts":[]})";

TEST(PendingInbox, AnEmptyWorkspaceHasNothingWaiting) {
  TestWorkspace ws;
  ApiReply reply = ws.call("GET", "/api/v1/approvals/pending");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.dump(), kEmptyInbox);
}

TEST(PendingInbox, ListsWhatWaitsAndCountsTheFamilies) {
  // The time is held at 10 December so that the post dated 16 December is six days off however
  // late the test runs.
  test::FixedClock clock("2025-12-10T09:00:00Z");
  TestWorkspace ws;
  db::Connection& db = ws.core().db;
  // Rows only the inbox reads, written without their neighbours' checks.
  db.exec("PRAGMA foreign_keys = OFF");
  // Every kind that waits stands beside one that does not. Packs 1 and 3 have no approval; the
  // later rejection does not bring pack 2 back. Two of three cost sheets are drafts, and one of
  // two orders is qc_pending. The copies go in with the later one first, so insertion order cannot
  // pass for the inbox's order. Texts of only tabs or a space count as having no words.
  db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid');"
      "INSERT INTO styles (id, season_id, code, name) VALUES (1, 1, 'EP-01', 'Eid Panjabi'), "
      "(2, 1, 'EP-02', 'Shirt'), (3, 1, 'EP-03', 'Kurta');"
      "INSERT INTO tech_packs (id, style_id) VALUES (1, 1), (2, 2), (3, 3);"
      "INSERT INTO tech_pack_versions (id, tech_pack_id, version_no, version_label, "
      "lifecycle_status, source) VALUES (10, 2, 1, 'v1', 'Draft', 'ai'), "
      "(11, 2, 2, 'v2', 'Draft', 'ai');"
      "INSERT INTO tech_pack_approvals (version_id, stage, decision, actor_role) VALUES (10, "
      "'bulk', 'approved', 'CEO'), (11, 'proto', 'rejected', 'CEO');"
      "INSERT INTO cost_sheets (style_id, status, currency) VALUES (1, 'draft', 'BDT'), "
      "(1, 'approved', 'BDT'), (1, 'draft', 'BDT');"
      "INSERT INTO production_orders (order_no, style_id, tech_pack_id, version_id, vendor_id, "
      "order_kind, status, quantity_total) VALUES ('A', 1, 1, 10, 1, 'bulk', 'qc_pending', 5), "
      "('B', 1, 1, 10, 1, 'bulk', 'ready', 5);"
      "INSERT INTO marketing_campaigns (id, season_id, style_id, name) VALUES (1, 1, 1, 'Launch');"
      "INSERT INTO marketing_copies (campaign_id, channel_id, text, status, updated_at) VALUES "
      "(1, 2, 'Second words', 'draft', '2025-12-09 10:00:00'),"
      "(1, 1, 'First words', 'draft', '2025-12-08 10:00:00'),"
      "(1, 3, '\t\t', 'draft', '2025-12-08 10:00:00'),"
      "(1, 4, 'Approved words', 'approved', '2025-12-08 10:00:00');"
      "INSERT INTO social_posts (day_id, year, text, status) VALUES (9, 2025, 'Victory post', "
      "'draft'), (11, 2025, ' ', 'draft'), (10, 2025, 'Gifting', 'approved');");
  // SQLite does not check rows already written when enforcement comes back, so the order naming
  // vendor 1, who is not inserted here, stays.
  db.exec("PRAGMA foreign_keys = ON");

  ApiReply reply = ws.call("GET", "/api/v1/approvals/pending");
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  std::vector<std::string> counts;
  for (const Json& family : reply.body["families"]) {
    // Each family becomes a text such as "tech_packs=2", so one comparison checks both the counts
    // and the order.
    counts.push_back(family["key"].get<std::string>() + "=" + family["count"].dump());
  }
  // Pack 2 has an approval on a superseded version: it no longer waits.
  EXPECT_EQ(counts, (std::vector<std::string>{"tech_packs=2", "cost_sheets=2", "production_qc=1"}));
  ASSERT_EQ(reply.body["marketing_copies"].size(), 2u);
  EXPECT_EQ(reply.body["marketing_copies"][0]["text"], "First words");
  EXPECT_EQ(reply.body["marketing_copies"][1]["text"], "Second words");
  EXPECT_EQ(reply.body["marketing_copies"][0]["style_code"], "EP-01");
  ASSERT_EQ(reply.body["social_posts"].size(), 1u);
  EXPECT_EQ(reply.body["social_posts"][0]["text"], "Victory post");
  // The insert gives only day 9 and the year 2025; the date in the reply is worked out from those
  // two.
  EXPECT_EQ(reply.body["social_posts"][0]["date"], "2025-12-16");
  // Six days before Victory Day the draft carries the warning.
  EXPECT_EQ(reply.body["social_posts"][0]["seven_day_warning"], true);

  // The same reply with sign-in on and nobody signed in.
  db.exec("INSERT OR REPLACE INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  ApiReply again = ws.call("GET", "/api/v1/approvals/pending");
  EXPECT_EQ(again.status, 200);
  // The whole body must match, which the fixed clock allows: the date warning cannot change
  // between the calls.
  EXPECT_EQ(again.body, reply.body);
}

}  // namespace
}  // namespace loomaris
