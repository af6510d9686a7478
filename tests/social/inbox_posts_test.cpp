// What the approvals inbox reads of the social calendar: the draft posts with
// words, by their last change, and the due list.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "social/inbox_posts.hpp"
#include "social_fixture.hpp"

namespace loomaris::social {
namespace {

using testing::SocialWorkspace;

TEST(InboxPosts, AnEmptyWorkspaceHasNothingWaiting) {
  SocialWorkspace ws;
  // Both fields hold JSON text, so nothing waiting is "[]" and not an empty string.
  InboxPosts posts = read_inbox_posts(ws.db());
  EXPECT_EQ(posts.social_posts, "[]");
  EXPECT_EQ(posts.due_social_posts, "[]");
}

TEST(InboxPosts, DraftsWithWordsByTheirLastChange) {
  SocialWorkspace ws;
  const int64_t victory = ws.post(SocialWorkspace::kVictory, 2025, "draft", "Green pride");
  const int64_t eid = ws.post(SocialWorkspace::kEidFitr, 2026, "draft", "Eid words");
  // The Eid post is made second but gets the earlier change time, so it must be listed first: the
  // order goes by updated_at, not by id.
  ws.db().execute(
      "UPDATE social_posts SET updated_at = '2025-11-30 08:00:00', idea = 'Dawn', "
      "platform_label = 'fb' WHERE id = ?1",
      eid);
  // Blank by Unicode white space, as approval counts it: tabs, line breaks, no-break spaces.
  for (const char* blank : {"", "   ", "\t\t", "\n", "\u00a0\u3000"}) {
    // The blank's length in bytes keeps the keys distinct: 0, 3, 2, 1, and 5 for the last one,
    // whose two characters take 2 and 3 bytes in UTF-8. A blank added here needs a length not yet
    // used.
    ws.db().execute(
        "INSERT INTO social_days (key, name, idea_seed, custom, custom_date) VALUES "
        "(?1, 'Blank', '', 1, '2026-01-01')",
        std::string("blank-") + std::to_string(std::string(blank).size()));
    // The rowid is that of the day just inserted, so it must be read before another insert.
    ws.post(ws.db().last_insert_rowid(), 2026, "draft", blank);
  }
  for (const char* status : {"idea", "approved", "scheduled", "posted"}) {
    ws.db().execute(
        "INSERT INTO social_days (key, name, idea_seed, custom, custom_date) VALUES "
        "(?1, 'Other', '', 1, '2026-01-01')",
        std::string(status));
    // These posts have words, so their status alone keeps them out of the list.
    ws.post(ws.db().last_insert_rowid(), 2026, status, "Words", "2030-01-01", "2025-12-01");
  }
  const Json listed = json::parse_strict(read_inbox_posts(ws.db()).social_posts);
  ASSERT_EQ(listed.size(), 2u);
  // The json delimiter is needed because the label ends in a parenthesis followed by a quote,
  // which would close a plain raw string there.
  const Json eid_entry = Json::parse(R"json({"created_at": "2025-12-01 09:00:00", "date": null,
    "date_display": "Mar ◆ (moon-dependent)", "day_id": 3, "day_key": "eidfitr",
    "day_name": "Eid-ul-Fitr", "idea": "Dawn", "platform_label": "fb", "post_id": 2,
    "seven_day_warning": false, "text": "Eid words", "updated_at": "2025-11-30 08:00:00",
    "year": 2026})json");
  EXPECT_EQ(listed[0], eid_entry);
  EXPECT_EQ(listed[1]["post_id"], victory);
  EXPECT_EQ(listed[1]["date"], "2025-12-16");
  EXPECT_EQ(listed[1]["date_display"], "16 Dec");
  EXPECT_EQ(listed[1]["seven_day_warning"], true);
}

TEST(InboxPosts, ADuePostIsInTheDueListNotAmongTheDrafts) {
  SocialWorkspace ws;
  const int64_t due = ws.post(SocialWorkspace::kVictory, 2025, "scheduled", "Go", "2025-12-16",
                              "2025-12-10 00:00:00");
  InboxPosts posts = read_inbox_posts(ws.db());
  EXPECT_EQ(posts.social_posts, "[]");
  const Json list = json::parse_strict(posts.due_social_posts);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], due);
  EXPECT_EQ(list[0]["due"], "due_today");
  EXPECT_EQ(list[0]["day_name"], "Victory Day");
}

TEST(InboxPosts, ADraftWhoseDayIsGoneFailsTheInbox) {
  SocialWorkspace ws;
  // With foreign keys enforced SQLite would refuse a post for day 77, which does not exist.
  ws.db().exec("PRAGMA foreign_keys = OFF");
  ws.db().execute(
      "INSERT INTO social_posts (day_id, year, text, status) VALUES (77, 2025, 'x', "
      "'draft')");
  ws.db().exec("PRAGMA foreign_keys = ON");
  // One post without its day fails the whole read; it is not skipped. An error of another type is
  // not caught here and fails the test too.
  try {
    read_inbox_posts(ws.db());
    ADD_FAILURE() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.display(), "social day not found: id 77");
  }
}

}  // namespace
}  // namespace loomaris::social
