// Generating a post's idea or words: the job queued on the Vodururu Zaze with
// its payload, the post's link, the refusals with nothing queued, and the job
// finished by writing its row as the job worker does, its words reaching the
// post at the next view.
#include <gtest/gtest.h>

#include "ai/jobs.hpp"
#include "social_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SocialWorkspace;

// Each test gets a new workspace, so its post and job ids start at 1. No engine runs: a test
// finishes a job itself through ai::set_job_status.
class PostGeneration : public ::testing::Test {
 protected:
  SocialWorkspace ws;

  // Takes a day id, not a post id; the post is found, or made, from the day and the year.
  ApiReply generate(int64_t day, Json body) {
    return ws.post_move(day, "generate", std::move(body));
  }
  Json job_payload(int64_t job) { return ai::get_job(ws.db(), job)->payload; }
};

TEST_F(PostGeneration, QueuesACopyJobAndLinksIt) {
  // The day has no post yet, so the request makes one with status idea. The body names neither
  // year nor purpose, so the year comes from the clock and the purpose is text.
  ApiReply reply = generate(SocialWorkspace::kVictory, {{"actor_id", SocialWorkspace::kMarketer}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Json& post = reply.body["post"];
  EXPECT_EQ(post["status"], "idea");
  EXPECT_EQ(post["gen_job_id"], 1);
  EXPECT_EQ(post["gen_state"], "queued");
  EXPECT_EQ(post["year"], 2025);
  EXPECT_EQ(ws.sqlite("SELECT id, kind, core, status FROM jobs"), "1|copy|LMR·L1|queued\n");
  // The payload is compared whole as parsed JSON: the order of the keys does not count, but an
  // added or lost key fails. date_note is null because this day has an exact date.
  EXPECT_EQ(job_payload(1), Json::parse(R"({
    "day": {"date": "2025-12-16", "date_note": null,
            "idea_seed": "Green pride post; winter collection tie-in.", "key": "victory",
            "name": "Victory Day"},
    "idea": null,
    "instruction": "Write the social post for Victory Day. Build on the idea in the payload when one is set. Warm, plain words; no invented prices, dates or offers. Return only the post text.",
    "platform_label": null, "post_id": 1, "purpose": "text", "text": ""})"));
  EXPECT_EQ(ws.sqlite("SELECT day_id, year, status, gen_job_id FROM social_posts"),
            "9|2025|idea|1\n");
  EXPECT_EQ(
      ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = 'social.post.generate'"),
      "3|{\"day_id\":9,\"job_id\":1,\"post_id\":1,\"purpose\":\"text\",\"year\":2025}\n");
}

TEST_F(PostGeneration, TheInstructionOfEachPurpose) {
  const int64_t post = ws.post(SocialWorkspace::kEidFitr, 2026, "draft", "Eid words");
  ws.db().execute("UPDATE social_posts SET idea = 'Hero drop', platform_label = 'ig' WHERE id = ?1",
                  post);
  struct Case {
    Json purpose;
    const char* sent;
    const char* instruction;
  };
  // A purpose that is not a string, here 7, counts as text, whereas an unknown string is refused,
  // as the next test shows.
  const std::vector<Case> cases = {
      {"idea", "idea",
       "Suggest one fresh post idea for Eid-ul-Fitr for a small fashion brand. One or two "
       "sentences: the angle, what to show, and the tone. Return only the idea text."},
      {"rewrite", "rewrite",
       "Rewrite the social post in the payload for Eid-ul-Fitr: same facts, fresher words. Never "
       "invent a price, date or offer. Return only the post text."},
      {7, "text",
       "Write the social post for Eid-ul-Fitr. Build on the idea in the payload when one is set. "
       "Warm, plain words; no invented prices, dates or offers. Return only the post text."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent);
    ApiReply reply = generate(SocialWorkspace::kEidFitr, {{"year", 2026}, {"purpose", c.purpose}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    const Json payload = job_payload(reply.body["post"]["gen_job_id"].get<int64_t>());
    EXPECT_EQ(payload["purpose"], c.sent);
    EXPECT_EQ(payload["instruction"], c.instruction);
    // Eid-ul-Fitr has no exact date, so the date is null and the approximate label travels in
    // date_note instead.
    EXPECT_EQ(payload["day"]["date"], nullptr);
    EXPECT_EQ(payload["day"]["date_note"], "Mar ◆ (moon-dependent)");
    EXPECT_EQ(payload["idea"], "Hero drop");
    EXPECT_EQ(payload["text"], "Eid words");
    EXPECT_EQ(payload["platform_label"], "ig");
  }
  // The newest job is the one the post awaits; the older ones were not cancelled.
  EXPECT_EQ(ws.sqlite("SELECT gen_job_id FROM social_posts"), "3\n");
  EXPECT_EQ(ws.sqlite("SELECT group_concat(status) FROM jobs"), "queued,queued,queued\n");
}

TEST_F(PostGeneration, RefusalsQueueNothing) {
  // Each post puts its day in the state that one refusal needs: already posted, scheduled, or with
  // empty text, which leaves a rewrite nothing to work on.
  ws.post(SocialWorkspace::kChristmas, 2025, "posted");
  ws.post(SocialWorkspace::kNewYear, 2025, "scheduled", "x", "2025-12-31", "2025-12-20");
  ws.post(SocialWorkspace::kVictory, 2025, "idea", "");
  struct Case {
    int64_t day;
    Json body;
    int status;
    std::string code;
    std::string message;
  };
  // The purpose is matched exactly, so "Text " is neither trimmed nor put in lower case. The
  // Christmas and New Year cases send empty bodies, which would be valid requests, so the status
  // of the post alone refuses them.
  const std::vector<Case> cases = {
      {SocialWorkspace::kChristmas, Json::object(), 409, "conflict",
       "conflict: this post is marked posted — generating over it would rewrite the record of "
       "what went out"},
      {SocialWorkspace::kNewYear, Json::object(), 409, "invalid_transition",
       "invalid status transition: this post is scheduled — return it to draft before generating "
       "new words for it"},
      {SocialWorkspace::kVictory,
       {{"purpose", "rewrite"}},
       400,
       "validation",
       "validation error: there is no post text to rewrite yet — write or generate the post "
       "first"},
      {SocialWorkspace::kVictory,
       {{"purpose", "poem"}},
       400,
       "validation",
       "validation error: field 'purpose' must be \"idea\", \"text\" or \"rewrite\" — got 'poem'"},
      {SocialWorkspace::kVictory,
       {{"purpose", "Text "}},
       400,
       "validation",
       "validation error: field 'purpose' must be \"idea\", \"text\" or \"rewrite\" — got 'Text '"},
      {SocialWorkspace::kVictory, {{"year", 2101}}, 400, "validation", "year 2101 is out of range"},
      {SocialWorkspace::kVictory,
       {{"actor_id", SocialWorkspace::kDesigner}},
       403,
       "forbidden",
       "forbidden: sara (Designer) cannot edit social posts — the core grants social edits to the "
       "CEO, the Project Manager and the Marketer"},
      {99, Json::object(), 404, "not_found", "social day not found: id 99"},
  };
  // Taken after the posts above are made, so that the comparison after the loop sees only what the
  // refused requests might have written.
  const std::string before = ws.written();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ApiReply reply = generate(c.day, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(error_code(reply), c.code);
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.written(), before);
}

TEST_F(PostGeneration, AnApprovedPostTakesNewWordsBackToDraft) {
  ws.post(SocialWorkspace::kVictory, 2025, "approved", "Approved words", std::nullopt,
          "2025-12-12 10:00:00");
  ApiReply reply = generate(SocialWorkspace::kVictory, {{"purpose", "rewrite"}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const int64_t job = reply.body["post"]["gen_job_id"].get<int64_t>();
  EXPECT_EQ(reply.body["post"]["status"], "approved");  // nothing changes until the words come

  // The worker claims the job and records the engine's answer.
  ASSERT_EQ(ai::claim_next_job(ws.db())->id, job);
  // The calendar is in date order, not id order: the winter day (sort key 1115) comes before
  // Victory Day (1216), which makes Victory Day the tenth entry, index 9. That this equals its id
  // is a coincidence. A custom day with a smaller sort key would shift the index.
  EXPECT_EQ(ws.calendar().body["days"][9]["post"]["gen_state"], "running");
  // This changes the job row alone. The post holds its old words until it is next read, here by
  // the calendar call that follows.
  ai::set_job_status(ws.db(), job, "done", Json{{"text", "Fresher words"}});
  const Json post = ws.calendar().body["days"][9]["post"];
  EXPECT_EQ(post["text"], "Fresher words");
  EXPECT_EQ(post["status"], "draft");
  EXPECT_EQ(post["approved_at"], nullptr);
  EXPECT_EQ(post["gen_job_id"], nullptr);
  // Read from the table, to show that the take-over was saved and not only displayed. quote()
  // prints a null as NULL, where the shell would print nothing.
  EXPECT_EQ(ws.sqlite("SELECT status, text, quote(approved_by_user_id), quote(gen_job_id) FROM "
                      "social_posts"),
            "draft|Fresher words|NULL|NULL\n");
}

TEST_F(PostGeneration, AnIdeaJobWritesOnlyTheIdea) {
  ws.post(SocialWorkspace::kVictory, 2025, "draft", "Draft words");
  ApiReply reply = generate(SocialWorkspace::kVictory, {{"purpose", "idea"}});
  const int64_t job = reply.body["post"]["gen_job_id"].get<int64_t>();
  ai::set_job_status(ws.db(), job, "done", Json{{"text", "Show the green panjabi at dawn"}});
  // No calendar view comes between, so the edit itself has to take over the finished idea as well
  // as save its platform label. The text and the status stay, since an idea job touches neither.
  ApiReply edit = ws.put_post(SocialWorkspace::kVictory, {{"platform_label", "fb"}});
  ASSERT_EQ(edit.status, 200) << edit.body.dump();
  EXPECT_EQ(edit.body["post"]["idea"], "Show the green panjabi at dawn");
  EXPECT_EQ(edit.body["post"]["status"], "draft");
  EXPECT_EQ(ws.sqlite("SELECT idea, text, status, quote(gen_job_id) FROM social_posts"),
            "Show the green panjabi at dawn|Draft words|draft|NULL\n");
}

TEST_F(PostGeneration, AFailedJobShowsItsErrorUntilTheNextGeneration) {
  ApiReply first = generate(SocialWorkspace::kVictory, Json::object());
  const int64_t job = first.body["post"]["gen_job_id"].get<int64_t>();
  ai::set_job_status(ws.db(), job, "failed",
                     Json{{"error", {{"code", "model_missing"}, {"message", "no model"}}}});
  // Viewed twice, because seeing a failure must not use it up: the error and the link stay until a
  // new job replaces them.
  for (int view = 0; view < 2; ++view) {
    const Json post = ws.calendar().body["days"][9]["post"];
    EXPECT_EQ(post["gen_state"], "failed");
    EXPECT_EQ(post["gen_error"], (Json{{"code", "model_missing"}, {"message", "no model"}}));
    EXPECT_EQ(post["gen_job_id"], job);
  }
  // The new job gets the next id and takes the failed one's place in the link, so the post shows
  // as queued again.
  ApiReply again = generate(SocialWorkspace::kVictory, Json::object());
  EXPECT_EQ(again.body["post"]["gen_state"], "queued");
  EXPECT_EQ(again.body["post"]["gen_job_id"], job + 1);
}

}  // namespace
}  // namespace loomaris
