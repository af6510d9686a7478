// The post view: its two date flags as tables, and the take-over of a linked
// text job driven by writing the job row as the job worker would, with what
// the post row holds afterwards read through the sqlite3 shell.
#include <gtest/gtest.h>

#include "ai/jobs.hpp"
#include "social/days.hpp"
#include "social/post_view.hpp"
#include "social_fixture.hpp"

namespace loomaris::social {
namespace {

using testing::SocialWorkspace;

SocialDay victory_day() {
  SocialDay day;
  day.id = 9;
  day.key = "victory";
  day.name = "Victory Day";
  day.month = 12;
  day.day = 16;
  return day;
}

// The id and day_id are fixed. The warning table pairs these posts with other days too, which
// works because the flag goes by the day passed in and not by day_id.
SocialPost post_of(const std::string& status, std::optional<std::string> approved_at,
                   std::optional<std::string> scheduled_for, int64_t year = 2025) {
  SocialPost post;
  post.id = 1;
  post.day_id = 9;
  post.year = year;
  post.status = status;
  post.approved_at = std::move(approved_at);
  post.scheduled_for = std::move(scheduled_for);
  return post;
}

TEST(PostFlags, SevenDayWarning) {
  SocialDay eid;
  eid.key = "eidfitr";
  eid.month = 3;
  eid.date_note = "Mar ◆ (moon-dependent)";
  SocialDay custom;
  custom.custom = true;
  custom.custom_date = "2026-03-20";
  struct Case {
    const char* name;
    SocialDay day;
    SocialPost post;
    const char* today;
    bool warning;
  };
  // The limit is seven days before the day, here 16 Dec - 7 = 9 Dec, and the 9th is still in time.
  // The date held against it depends on the status: today for idea and draft, the approval's date
  // for approved, the scheduled date for scheduled and posted. So "approved late" warns although
  // today is 1 Dec, and "approved a week before" does not although today is 20 Dec. Where either
  // date is lacking there is no warning.
  const std::vector<Case> cases = {
      {"draft a week before", victory_day(), post_of("draft", {}, {}), "2025-12-09", false},
      {"draft six days before", victory_day(), post_of("draft", {}, {}), "2025-12-10", true},
      {"idea after the day", victory_day(), post_of("idea", {}, {}), "2025-12-20", true},
      {"approved a week before", victory_day(), post_of("approved", "2025-12-09 23:59:59", {}),
       "2025-12-20", false},
      {"approved late", victory_day(), post_of("approved", "2025-12-10 00:00:01", {}), "2025-12-01",
       true},
      {"approved without a time", victory_day(), post_of("approved", {}, {}), "2025-12-20", false},
      {"scheduled a week before", victory_day(), post_of("scheduled", {}, "2025-12-09"),
       "2025-12-20", false},
      {"scheduled on the day", victory_day(), post_of("scheduled", {}, "2025-12-16"), "2025-12-01",
       true},
      {"posted on the day", victory_day(), post_of("posted", {}, "2025-12-16T10:00"), "2025-12-01",
       true},
      {"scheduled without a date", victory_day(), post_of("scheduled", {}, {}), "2025-12-20",
       false},
      {"another year's post", victory_day(), post_of("draft", {}, {}, 2026), "2025-12-20", false},
      {"approximate day", eid, post_of("draft", {}, {}), "2025-12-20", false},
      // A custom day is measured by its own date, whatever the post's year.
      {"custom day", custom, post_of("draft", {}, {}, 2025), "2026-03-14", true},
      {"custom day early", custom, post_of("draft", {}, {}, 2025), "2026-03-13", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seven_day_warning(c.day, c.post, c.today), c.warning);
  }
}

TEST(PostFlags, Due) {
  struct Case {
    SocialPost post;
    const char* today;
    std::optional<std::string> due;
  };
  // Only a scheduled post can be due, and its time of day does not count: 10:00 on the 16th is
  // due_today for the whole of that day and overdue from the 17th.
  const std::vector<Case> cases = {
      {post_of("scheduled", {}, "2025-12-16T10:00"), "2025-12-16", "due_today"},
      {post_of("scheduled", {}, "2025-12-16T10:00"), "2025-12-17", "overdue"},
      {post_of("scheduled", {}, "2025-12-16T10:00"), "2025-12-15", std::nullopt},
      {post_of("scheduled", {}, "2025-12-16"), "2026-01-01", "overdue"},
      {post_of("scheduled", {}, {}), "2025-12-16", std::nullopt},
      {post_of("approved", "2025-12-01", "2025-12-16"), "2025-12-16", std::nullopt},
      {post_of("posted", {}, "2025-12-16"), "2025-12-17", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.post.status + " " + c.post.scheduled_for.value_or("-") + " on " + c.today);
    EXPECT_EQ(post_due(c.post, c.today), c.due);
  }
}

// The victory post of 2025, approved and scheduled, awaiting job `job`.
class TakeOver : public ::testing::Test {
 protected:
  // Must stay declared before post: members are initialised in the order of their declaration, and
  // the initialiser of post calls ws.
  SocialWorkspace ws;
  int64_t post = ws.post(SocialWorkspace::kVictory, 2025, "scheduled", "Hand-written words",
                         "2025-12-16T09:00", "2025-12-10 12:00:00");

  // Reading the calendar sets off the take-over, so a call may write to the post. The status is
  // checked with EXPECT because ASSERT returns without a value and would not compile in a function
  // that returns one.
  Json view_of_victory() {
    ApiReply reply = ws.calendar("?year=2025");
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["days"][9]["post"];
  }
  // Ties a job to the post by hand, whatever the post's status; a generate request would refuse a
  // scheduled or posted one.
  void link(int64_t job) {
    ws.db().execute("UPDATE social_posts SET gen_job_id = ?1 WHERE id = ?2", job, post);
  }
  // Reads the saved row, not the view. quote() keeps a null apart from an empty text and puts
  // other text in single quotes. gen_job_id must stay the last column, because the table test
  // judges the link by the ending of the row.
  std::string row() {
    return ws.sqlite(
        "SELECT quote(idea), text, status, quote(approved_at), quote(approved_by_user_id), "
        "quote(scheduled_for), quote(gen_job_id) FROM social_posts WHERE id = " +
        std::to_string(post));
  }
};

TEST_F(TakeOver, WhatEachJobStateLeavesInThePost) {
  const std::string kept =
      "NULL|Hand-written words|scheduled|'2025-12-10 12:00:00'|1|"
      "'2025-12-16T09:00'|";
  const Json no_words = {
      {"code", "engine_error"},
      {"message",
       "the Vodururu Zaze (LMR·L1) finished without returning any text — the post is unchanged"}};
  struct Case {
    const char* name;
    const char* purpose;
    const char* status;  // as the worker records it; "cancelled" and "running" by their own paths
    std::optional<Json> result;
    std::string row;  // after the view, the job id standing for {job}
    Json gen_state;
    Json gen_error;
  };
  // Words that are not blank are taken as they are, outer spaces included, and the link is
  // cleared. An idea fills only the idea; text and rewrite replace the words, return the post to
  // draft and clear its approval and schedule, which belonged to the old words. In the other cases
  // the row keeps its contents and its link, so the view can go on showing the job's state or
  // error. A job that is done but brought no words shows as failed.
  const std::vector<Case> cases = {
      {"an idea", "idea", "done", Json{{"text", "  A fresh angle\n"}},
       "'  A fresh angle\n'|Hand-written words|scheduled|'2025-12-10 12:00:00'|1|"
       "'2025-12-16T09:00'|NULL",
       nullptr, nullptr},
      {"the words", "text", "done", Json{{"text", " Joy Bangla! "}},
       "NULL| Joy Bangla! |draft|NULL|NULL|NULL|NULL", nullptr, nullptr},
      {"a rewrite", "rewrite", "done", Json{{"text", "Fresher words"}, {"tokens", 12}},
       "NULL|Fresher words|draft|NULL|NULL|NULL|NULL", nullptr, nullptr},
      {"blank words", "text", "done", Json{{"text", "\u3000\t "}}, kept + "{job}", "failed",
       no_words},
      {"no words at all", "idea", "done", Json::object(), kept + "{job}", "failed", no_words},
      {"a failure", "text", "failed",
       Json{{"error", {{"code", "engine_crashed"}, {"message", "the engine stopped"}}}},
       kept + "{job}", "failed",
       Json{{"code", "engine_crashed"}, {"message", "the engine stopped"}}},
      {"a failure without error", "text", "failed", std::nullopt, kept + "{job}", "failed",
       Json{{"code", "engine_error"},
            {"message", "the generation job failed without an error message"}}},
      {"queued", "text", "queued", std::nullopt, kept + "{job}", "queued", nullptr},
      {"running", "text", "running", std::nullopt, kept + "{job}", "running", nullptr},
      {"cancelled", "text", "cancelled", std::nullopt, kept + "{job}", "cancelled", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes what the previous case left in the post. The link needs no reset, as link()
    // overwrites it below.
    ws.db().execute(
        "UPDATE social_posts SET idea = NULL, text = 'Hand-written words', status = 'scheduled', "
        "approved_at = '2025-12-10 12:00:00', approved_by_user_id = 1, scheduled_for = "
        "'2025-12-16T09:00' WHERE id = ?1",
        post);
    // Makes sure claim_next_job hands out this case's job: the one left waiting by the "queued"
    // case would otherwise still be open when "running" claims its own.
    ws.db().execute("UPDATE jobs SET status = 'done' WHERE status IN ('queued', 'running')");
    const std::string status = c.status;
    // Running and cancelled jobs start as queued and get their state from the claim and cancel
    // calls below, so their rows are as the program itself makes them.
    const int64_t job = ws.text_job(
        c.purpose, status == "running" || status == "cancelled" ? "queued" : status, c.result);
    if (status == "running") {
      ASSERT_EQ(ai::claim_next_job(ws.db())->id, job);
    }
    if (status == "cancelled") ai::cancel_job(ws.db(), job);
    link(job);
    const Json view = view_of_victory();
    std::string expected = c.row;
    if (auto at = expected.find("{job}"); at != std::string::npos) {
      expected.replace(at, 5, std::to_string(job));
    }
    EXPECT_EQ(row(), expected + "\n");
    EXPECT_EQ(view["gen_state"], c.gen_state);
    EXPECT_EQ(view["gen_error"], c.gen_error);
    // The view shows the post as the take-over left it.
    EXPECT_EQ(view["gen_job_id"], expected.ends_with("NULL") ? Json(nullptr) : Json(job));
  }
}

TEST_F(TakeOver, TheFirstViewTakesTheWordsTheNextFindsThemWritten) {
  const int64_t job = ws.text_job("text", "done", Json{{"text", "Victory words"}});
  link(job);
  const Json first = view_of_victory();
  EXPECT_EQ(first["text"], "Victory words");
  EXPECT_EQ(first["status"], "draft");
  EXPECT_EQ(first["gen_job_id"], nullptr);
  EXPECT_EQ(first["scheduled_for"], nullptr);
  // The post was scheduled for the current day before this view; with the schedule cleared nothing
  // is due.
  EXPECT_EQ(first["due"], nullptr);
  // The view shows the row as written, its change time included.
  EXPECT_EQ(first["updated_at"], "2025-12-16 10:00:00");
  // Changing the finished job shows that words are taken once: the link is gone, so the second
  // view no longer looks at that job.
  ws.db().execute("UPDATE jobs SET result_json = '{\"text\":\"Later words\"}' WHERE id = ?1", job);
  const Json second = view_of_victory();
  EXPECT_EQ(second["text"], "Victory words");
  EXPECT_EQ(second["gen_state"], nullptr);
}

TEST_F(TakeOver, AJobRowThatIsGoneClearsTheLink) {
  const int64_t job = ws.text_job("text", "queued", std::nullopt);
  link(job);
  // The post still points at the job, so the delete needs enforcement off; it is on again before
  // the view.
  ws.db().exec("PRAGMA foreign_keys = OFF");
  ws.db().execute("DELETE FROM jobs WHERE id = ?1", job);
  ws.db().exec("PRAGMA foreign_keys = ON");
  const Json view = view_of_victory();
  // A job that has vanished is not shown as a failure: the status, approval and schedule stay, and
  // only the link goes.
  EXPECT_EQ(view["gen_job_id"], nullptr);
  EXPECT_EQ(view["gen_state"], nullptr);
  EXPECT_EQ(view["status"], "scheduled");
  EXPECT_EQ(row(),
            "NULL|Hand-written words|scheduled|'2025-12-10 12:00:00'|1|'2025-12-16T09:00'|"
            "NULL\n");
}

TEST_F(TakeOver, WordsArrivingAfterThePostWentOutNeverRewriteIt) {
  for (const char* purpose : {"text", "idea"}) {
    SCOPED_TRACE(purpose);
    ws.db().execute(
        "UPDATE social_posts SET status = 'posted', posted_at = '2025-12-16 09:30:00', "
        "posted_by_user_id = 1 WHERE id = ?1",
        post);
    const int64_t job = ws.text_job(purpose, "done", Json{{"text", "Words too late"}});
    link(job);
    const Json view = view_of_victory();
    EXPECT_EQ(view["status"], "posted");
    EXPECT_EQ(view["text"], "Hand-written words");
    EXPECT_EQ(view["idea"], nullptr);
    // The late words are dropped but the link is cleared all the same; otherwise later views would
    // keep meeting the same finished job.
    EXPECT_EQ(view["gen_job_id"], nullptr);
    EXPECT_EQ(view["gen_state"], nullptr);
    EXPECT_EQ(ws.sqlite("SELECT quote(idea), text, status, approved_at, scheduled_for, posted_at, "
                        "quote(gen_job_id) FROM social_posts WHERE id = " +
                        std::to_string(post)),
              "NULL|Hand-written words|posted|2025-12-10 12:00:00|2025-12-16T09:00|2025-12-16 "
              "09:30:00|NULL\n");
  }
}

TEST_F(TakeOver, APictureWhoseAssetIsGoneShowsNone) {
  ws.db().execute("UPDATE social_posts SET image_asset_id = 77 WHERE id = ?1", post);
  const Json view = view_of_victory();
  // The view keeps the id of the missing asset and gives a null picture, so one lost asset does
  // not fail the calendar.
  EXPECT_EQ(view["image_asset_id"], 77);
  EXPECT_EQ(view["image"], nullptr);
}

}  // namespace
}  // namespace loomaris::social
