// A custom day's post and a built-in day's post taken from a first edit to
// posted through the request driver program, as the interface would send the
// requests, then the calendar and the workspace checked with the sqlite3 shell.
#include <gtest/gtest.h>

#include "support/driver_steps.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::drive_steps;

TEST(SocialDriver, PostsGoFromDraftToApprovedToPosted) {
  testing::TempDir dir;
  // Starts at -1 so that a run which never sets it cannot pass for a success.
  int status = -1;
  testing::run_driver(dir.path(), "", &status);  // makes the workspace and its schema
  ASSERT_EQ(status, 0);
  // The steps send these ids as actor_id, so the users must exist before the first request. An
  // INSERT prints nothing when it succeeds, hence the empty text expected.
  ASSERT_EQ(testing::workspace_sqlite(
                dir.path(),
                "INSERT INTO users (id, username, role, password_hash, is_ceo) VALUES "
                "(1, 'nadia', 'CEO', 'x', 1), (3, 'mitu', 'Marketer', 'x', 0);"),
            "");
  // Each pair is a request and a piece of its expected reply, and the order matters because a step
  // builds on what earlier ones saved. Under social/posts the number is a day id, under
  // approvals/social a post id: the first edit, for day 13, makes post 1, so that approval is for
  // the custom day, while day 9 is approved through the other route. Day 13 is scheduled on its
  // own date, less than a week ahead, so its warning is true.
  drive_steps(
      dir.path(),
      {
          {R"({"method":"POST","path":"/api/v1/social/days","body":{"name":"Showroom opening","date":"2031-03-20","actor_id":3}})",
           R"({"day":{"custom":true,"custom_date":"2031-03-20","date":"2031-03-20","date_display":"20 Mar 2031","date_note":null,"day":null,"id":13,"idea_seed":"","key":"custom-13")"},
          {R"({"method":"PUT","path":"/api/v1/social/posts/13","body":{"year":2031,"text":"Doors open at ten","platform_label":"fb","actor_id":3}})",
           R"("platform_label":"fb","posted_at":null,"posted_by_user_id":null,"scheduled_for":null,"seven_day_warning":false,"status":"draft","text":"Doors open at ten")"},
          {R"({"method":"PUT","path":"/api/v1/social/posts/9","body":{"year":2031,"text":"Joy Bangla","actor_id":3}})",
           R"("status":"draft","text":"Joy Bangla")"},
          {R"({"method":"POST","path":"/api/v1/approvals/social/1","body":{"decision":"approve","actor_id":1}})",
           R"("approved_by_user_id":1,)"},
          {R"({"method":"POST","path":"/api/v1/social/posts/9/approve","body":{"year":2031,"actor_id":1}})",
           R"("status":"approved")"},
          {R"({"method":"POST","path":"/api/v1/social/posts/13/schedule","body":{"year":2031,"scheduled_for":"2031-03-20T10:00","actor_id":3}})",
           R"("scheduled_for":"2031-03-20T10:00","seven_day_warning":true,"status":"scheduled")"},
          {R"({"method":"POST","path":"/api/v1/social/posts/9/schedule","body":{"year":2031,"scheduled_for":"2031-12-16","actor_id":3}})",
           R"("status":"scheduled")"},
          {R"({"method":"POST","path":"/api/v1/social/posts/13/mark-posted","body":{"year":2031,"actor_id":1}})",
           R"("posted_by_user_id":1,"scheduled_for":"2031-03-20T10:00","seven_day_warning":true,"status":"posted")"},
          {R"({"method":"POST","path":"/api/v1/social/posts/9/mark-posted","body":{"year":2031,"actor_id":1}})",
           R"("status":"posted")"},
          {R"({"method":"PUT","path":"/api/v1/social/posts/9","body":{"year":2031,"text":"Rewritten"}})",
           R"({"error":{"code":"conflict","message":"conflict: this post is marked posted — editing it would rewrite the record of what went out"}})"},
          {R"({"method":"GET","path":"/api/v1/social/days?year=2031"})",
           R"("key":"custom-13","month":null,"name":"Showroom opening","post":{"approved_at":)"},
      });
  // The rows come in the order the posts were made, so day 13 stands before day 9. "Joy Bangla" is
  // still there because the edit sent after posting was refused.
  EXPECT_EQ(testing::workspace_sqlite(
                dir.path(),
                "SELECT day_id, year, status, text, approved_by_user_id, posted_by_user_id, "
                "scheduled_for FROM social_posts ORDER BY id"),
            "13|2031|posted|Doors open at ten|1|1|2031-03-20T10:00\n"
            "9|2031|posted|Joy Bangla|1|1|2031-12-16\n");
  // The inner query does the sorting, since group_concat joins rows in the order it receives them.
  // Both approval routes record the same action, and the post edits leave no entry under
  // "social.".
  EXPECT_EQ(testing::workspace_sqlite(dir.path(),
                                      "SELECT group_concat(action, ' ') FROM (SELECT action FROM "
                                      "audit_log WHERE action LIKE 'social.%' ORDER BY id)"),
            "social.day.create social.post.approve social.post.approve social.post.schedule "
            "social.post.schedule social.post.mark_posted social.post.mark_posted\n");
}

}  // namespace
}  // namespace loomaris
