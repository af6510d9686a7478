// The post workflow through its routes: edits and the moves they make,
// approval, the date to go out, marking posted and the inbox's decision, each
// refusal with its text and nothing written (the sqlite3 shell reads every
// table a social request touches), and the post's picture.
#include <gtest/gtest.h>

#include <functional>

#include "social_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SocialWorkspace;

// The SQL and the audit strings below write this day as a literal 9, so they have to change
// together with the fixture's number for it.
constexpr int64_t kVictory = SocialWorkspace::kVictory;

// The request is a closure rather than a finished reply, so that it runs inside expect_refusals,
// after the tables have been read for the first time. The message is compared whole, so a reworded
// refusal fails here even when its status is unchanged.
struct Refusal {
  const char* name;
  std::function<ApiReply()> request;
  int status;
  std::string message;
};

// Runs each refused request and checks that none of them wrote anything.
void expect_refusals(SocialWorkspace& ws, const std::vector<Refusal>& cases) {
  // One snapshot covers the whole batch, so posts, jobs and assets that the cases need must be
  // stored before this call. A write by one case shows up only in the final comparison, which does
  // not say which case made it; running the cases one at a time finds it.
  const std::string before = ws.written();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The checks below are EXPECT and not ASSERT, so one wrong refusal does not hide the results
    // of the cases after it.
    ApiReply reply = c.request();
    EXPECT_EQ(reply.status, c.status) << reply.body.dump();
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.written(), before);
}

// GoogleTest builds a new fixture object for each test, so tests share no rows. Loops inside one
// test do share the workspace and have to empty the tables themselves between cases.
class PostWorkflow : public ::testing::Test {
 protected:
  SocialWorkspace ws;

  // The columns come out joined by bars, in the order status, text, idea, label, approver,
  // approval time, scheduled date, generation job, picture, with a newline at the end. quote()
  // prints NULL for a missing value and puts text in quotes, so a label of NULL and a label of ''
  // cannot be confused. The text column is printed raw. The result is empty when the day has no
  // post for 2025.
  std::string victory_row() {
    return ws.sqlite(
        "SELECT status, text, quote(idea), quote(platform_label), quote(approved_by_user_id), "
        "quote(approved_at), quote(scheduled_for), quote(gen_job_id), quote(image_asset_id) "
        "FROM social_posts WHERE day_id = 9 AND year = 2025");
  }
  // Returns one line per audit row of this action, so comparing the whole string also checks how
  // many were written, and an empty string means none. The detail is JSON with its keys in
  // alphabetical order, which the expected strings must follow. The action is pasted into the SQL
  // as it stands and must hold no single quote.
  std::string audit(const std::string& action) {
    return ws.sqlite("SELECT quote(user_id), detail FROM audit_log WHERE action = '" + action +
                     "' ORDER BY id");
  }
  // The inbox names a post by its own row id, while the other routes used here take the day's id
  // and a year in the body.
  ApiReply decide(int64_t post_id, Json body) {
    return ws.call("POST", "/api/v1/approvals/social/" + std::to_string(post_id), std::move(body));
  }
};

// Stores a post in a given state, sends one edit and compares the stored row, the status in the
// reply and the audit trail. Taken together the cases say that new words, a new idea or a picture
// change send an approved or scheduled post back to draft and strip its approver, approval time
// and date, while a change of label leaves the approval standing.
TEST_F(PostWorkflow, EditsAndTheMovesTheyMake) {
  struct Case {
    const char* name;
    std::optional<std::string> status;  // the post before the edit; none: no row yet
    Json body;
    std::string row;
    // Whether the edit must leave a social.post.demote audit row. It is true where an approved or
    // scheduled post falls back to draft, and false for an idea that becomes a draft.
    bool demoted;
  };
  // The approver and approval time columns as one piece, with the closing bar, to be spliced in
  // before the last three columns. The approver is 1 because the fixture's post() fills in user 1
  // whenever it is given an approval time.
  const std::string approval = "1|'2025-12-12 08:00:00'|";
  // A blank label is stored as NULL, yet a label with real characters keeps its outer spaces, as '
  // Facebook ' shows. The blank one is a no-break space, so the test for blank has to know more
  // than ASCII. The picture case starts from a post without a picture: asking to clear it is
  // enough to lose the approval.
  const std::vector<Case> cases = {
      {"words make an idea a draft",
       std::nullopt,
       {{"text", "Joy Bangla"}},
       "draft|Joy Bangla|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       false},
      {"blank words leave an idea",
       std::nullopt,
       {{"text", " \t"}},
       "idea| \t|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       false},
      {"an idea with stored words becomes a draft on any edit", "idea", Json::object(),
       "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL", false},
      {"a label keeps an approval",
       "approved",
       {{"platform_label", " Facebook "}},
       "approved|Words for the day|NULL|' Facebook '|" + approval + "NULL|NULL|NULL",
       false},
      {"a blank label is none",
       "approved",
       {{"platform_label", "\u00a0"}},
       "approved|Words for the day|NULL|NULL|" + approval + "NULL|NULL|NULL",
       false},
      {"a label that is no text is none",
       "draft",
       {{"platform_label", 7}},
       "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       false},
      {"an idea sends a scheduled post back",
       "scheduled",
       {{"idea", "A new angle"}},
       "draft|Words for the day|'A new angle'|NULL|NULL|NULL|NULL|NULL|NULL",
       true},
      {"an empty idea is none",
       "draft",
       {{"idea", ""}},
       "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       false},
      {"asked back to draft",
       "scheduled",
       {{"return_to_draft", true}},
       "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       true},
      {"only true asks",
       "approved",
       {{"return_to_draft", "yes"}},
       "approved|Words for the day|NULL|NULL|" + approval + "NULL|NULL|NULL",
       false},
      {"words send an approved post back",
       "approved",
       {{"text", "Better words"}},
       "draft|Better words|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       true},
      {"clearing a picture is a picture change",
       "approved",
       {{"clear_image", true}},
       "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptying the table lets SQLite hand out row id 1 again, which the expected post_id of 1 in
    // the audit detail relies on.
    ws.db().exec("DELETE FROM social_posts; DELETE FROM audit_log;");
    // With no status nothing is stored beforehand, and the edit itself has to create the row.
    if (c.status) {
      // Only these two states get an approval time, so a draft or an idea starts with no approver
      // that could be mistaken for one the edit left behind.
      const bool approved = *c.status == "approved" || *c.status == "scheduled";
      ws.post(kVictory, 2025, *c.status, "Words for the day",
              *c.status == "scheduled" ? std::optional<std::string>("2025-12-16") : std::nullopt,
              approved ? std::optional<std::string>("2025-12-12 08:00:00") : std::nullopt);
    }
    Json body = c.body;
    // The tables leave the year out of their bodies; it is added here to match the 2025 that
    // victory_row() reads.
    body["year"] = 2025;
    ApiReply reply = ws.put_post(kVictory, body);
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(victory_row(), c.row + "\n");
    // The expected status is the part of the row before the first bar: "draft|Joy Bangla|NULL..."
    // gives "draft". This checks that the reply and the stored row agree.
    EXPECT_EQ(reply.body["post"]["status"], c.row.substr(0, c.row.find('|')));
    // The user is NULL because these edits carry no actor_id; a demotion is recorded even when
    // nobody is named.
    EXPECT_EQ(audit("social.post.demote"),
              c.demoted ? "NULL|{\"day_id\":9,\"post_id\":1,\"year\":2025}\n" : "");
  }
}

// A post waits on a job through gen_job_id. Typed words must cut that link when they are saved,
// otherwise the job's later result would replace them.
TEST_F(PostWorkflow, HandWrittenWordsReplaceAPendingGeneration) {
  const int64_t post = ws.post(kVictory, 2025, "draft");
  const int64_t job = ws.text_job("text", "queued", std::nullopt);
  ws.db().execute("UPDATE social_posts SET gen_job_id = ?1 WHERE id = ?2", job, post);
  ASSERT_EQ(ws.put_post(kVictory, {{"year", 2025}, {"text", "Mine"}}).status, 200);
  // The job still finishes, and its words never reach the post.
  ai::set_job_status(ws.db(), job, "done", Json{{"text", "The engine's"}});
  // The calendar is read before the row is checked, because reading a post is a moment when the
  // words of a finished job could appear. Both the view and the row must still hold the typed
  // words.
  Json calendar = ws.calendar().body;
  // This 9 is a position in the calendar's list, counted from zero, and not the day's id, although
  // the two numbers are the same here. Adding a day earlier in the list would move it.
  EXPECT_EQ(calendar["days"][9]["post"]["text"], "Mine");
  EXPECT_EQ(ws.sqlite("SELECT text, quote(gen_job_id) FROM social_posts"), "Mine|NULL\n");
}

// Victory Day is a plain draft that would accept an ordinary edit, so its cases fail for the one
// thing wrong in the request. Christmas is already posted and is refused for its state.
TEST_F(PostWorkflow, RefusedEdits) {
  ws.post(SocialWorkspace::kChristmas, 2025, "posted");
  ws.post(kVictory, 2025, "draft");
  // The inner closure copies the day and the body, since it runs in expect_refusals after this
  // call has returned and its parameters are gone. The other request builders below follow the
  // same pattern.
  auto put = [this](int64_t day, Json body) {
    return [=, this] { return ws.put_post(day, body); };
  };
  expect_refusals(
      ws, {
              {"posted", put(SocialWorkspace::kChristmas, {{"year", 2025}, {"text", "x"}}), 409,
               "conflict: this post is marked posted — editing it would rewrite the record of "
               "what went out"},
              {"back to draft from draft",
               put(kVictory, {{"year", 2025}, {"return_to_draft", true}}), 409,
               "invalid status transition: only an approved or scheduled post returns to draft — "
               "this post is draft"},
              {"idea null", put(kVictory, {{"year", 2025}, {"idea", nullptr}}), 400,
               "field 'idea' must be a string"},
              {"text a number", put(kVictory, {{"year", 2025}, {"text", 5}}), 400,
               "field 'text' must be a string"},
              {"body a list",
               [this] { return ws.call("PUT", "/api/v1/social/posts/9", Json::array()); }, 400,
               "request body must be a JSON object"},
              {"year", put(kVictory, {{"year", 1999}, {"text", "x"}}), 400,
               "year 1999 is out of range"},
              {"day", put(99, {{"text", "x"}}), 404, "social day not found: id 99"},
              {"id", [this] { return ws.call("PUT", "/api/v1/social/posts/nine", Json::object()); },
               400, "invalid id: nine"},
              {"designer", put(kVictory, {{"year", 2025}, {"text", "x"}, {"actor_id", 4}}), 403,
               "forbidden: sara (Designer) cannot edit social posts — the core grants social edits "
               "to the CEO, the Project Manager and the Marketer"},
          });
}

// The day has no post at first. The edit creates an empty one and is then refused because the job
// is still queued. The new row stays, so this test cannot use expect_refusals, which demands
// unchanged tables.
TEST_F(PostWorkflow, ARefusedEditStillLeavesTheNewPost) {
  const int64_t job = ws.text_job("design", "queued", std::nullopt);
  ApiReply reply = ws.put_post(kVictory, {{"year", 2025}, {"text", "x"}, {"image_job_id", job}});
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(error_message(reply), "validation error: job " + std::to_string(job) +
                                      " is queued — only a finished Studio design can be attached");
  // The row is an idea with empty text: the "x" sent in the same request was not kept, so the
  // refused edit left nothing but the bare post.
  EXPECT_EQ(victory_row(), "idea||NULL|NULL|NULL|NULL|NULL|NULL|NULL\n");
}

TEST_F(PostWorkflow, ApprovalOfADraft) {
  const int64_t post = ws.post(kVictory, 2025, "draft");
  ApiReply reply = ws.post_move(kVictory, "approve", Json{{"year", 2025}, {"actor_id", 2}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["post"]["status"], "approved");
  // The time comes from the fixture's fixed clock, stored with a space in place of the T and
  // without the Z.
  EXPECT_EQ(reply.body["post"]["approved_at"], "2025-12-16 10:00:00");
  // Seven days before Victory Day is 9 December, and the clock already stands at the 16th.
  EXPECT_EQ(reply.body["post"]["seven_day_warning"], true);
  EXPECT_EQ(victory_row(),
            "approved|Words for the day|NULL|NULL|2|'2025-12-16 10:00:00'|NULL|NULL|NULL\n");
  EXPECT_EQ(audit("social.post.approve"),
            "2|{\"day_id\":9,\"post_id\":" + std::to_string(post) + ",\"year\":2025}\n");
}

// Each state sits on a day of its own, because the approve route finds a post by day and year and
// could not tell two on the same day apart. The cases without an actor and with the marketer are
// sent to the blank draft and still get the message about the person, so that check comes before
// the one on the words.
TEST_F(PostWorkflow, RefusedApprovals) {
  ws.post(kVictory, 2025, "draft", "\t\u00a0\u2003 ");  // Unicode white space only
  ws.post(SocialWorkspace::kEkushey, 2025, "idea");
  ws.post(SocialWorkspace::kValentine, 2025, "approved", "x", std::nullopt, "2025-02-01");
  ws.post(SocialWorkspace::kChristmas, 2025, "posted");
  ws.post(SocialWorkspace::kNewYear, 2025, "scheduled", "x", "2025-12-31", "2025-12-20");
  // The body is optional so that one case can send a request with no body at all, which is
  // answered like a body that lacks the actor.
  auto approve = [this](int64_t day, std::optional<Json> body) {
    return [=, this] { return ws.post_move(day, "approve", body); };
  };
  // The CEO may approve, so the refusals that use this body come from the post's state or words
  // and not from the person asking.
  const Json ceo = {{"year", 2025}, {"actor_id", 1}};
  expect_refusals(
      ws, {
              {"no actor", approve(kVictory, Json{{"year", 2025}}), 400,
               "validation error: field 'actor_id' is required: only the CEO and the Project "
               "Manager can approve social posts"},
              {"no body", approve(kVictory, std::nullopt), 400,
               "validation error: field 'actor_id' is required: only the CEO and the Project "
               "Manager can approve social posts"},
              {"marketer", approve(kVictory, Json{{"year", 2025}, {"actor_id", 3}}), 403,
               "forbidden: mitu (Marketer) cannot approve social posts — approval is CEO and "
               "Project Manager work; the person who drafts a post does not approve it"},
              {"blank words", approve(kVictory, ceo), 400,
               "validation error: there is no post text to approve yet — write or generate the "
               "post first"},
              {"an idea", approve(SocialWorkspace::kEkushey, ceo), 409,
               "invalid status transition: only a draft can be approved — this post is idea — "
               "write the post text first"},
              {"approved", approve(SocialWorkspace::kValentine, ceo), 409,
               "conflict: this post is already approved"},
              {"posted", approve(SocialWorkspace::kChristmas, ceo), 409,
               "conflict: this post is already marked posted"},
              {"scheduled", approve(SocialWorkspace::kNewYear, ceo), 409,
               "invalid status transition: only a draft can be approved — this post is scheduled "
               "— write the post text first"},
              {"no post that year", approve(kVictory, Json{{"year", 2026}, {"actor_id", 1}}), 404,
               "social post not found: id 9"},
          });
}

// Three accepted ways to write the date: a day, a day with hours and minutes after a T, and a full
// time after a space with a Z. They are stored exactly as typed, so code that reads scheduled_for
// has to cope with each form.
TEST_F(PostWorkflow, SchedulingAnApprovedPost) {
  for (const char* when : {"2025-12-10", "2025-12-10T09:00", "2025-12-10 09:00:00Z"}) {
    SCOPED_TRACE(when);
    ws.db().exec("DELETE FROM social_posts; DELETE FROM audit_log;");
    ws.post(kVictory, 2025, "approved", "x", std::nullopt, "2025-12-01 10:00:00");
    ApiReply reply =
        ws.post_move(kVictory, "schedule", Json{{"year", 2025}, {"scheduled_for", when}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(ws.sqlite("SELECT status, scheduled_for FROM social_posts"),
              std::string("scheduled|") + when + "\n");
    // 10 December lies six days before the clock's 16 December, so the post is due in the past as
    // soon as it is scheduled.
    EXPECT_EQ(reply.body["post"]["due"], "overdue");
    EXPECT_EQ(reply.body["post"]["seven_day_warning"], true);  // goes out after 2025-12-09
    // The request names no actor and is accepted, which leaves the user NULL. The detail also
    // records the date as it was typed.
    EXPECT_EQ(audit("social.post.schedule"),
              std::string("NULL|{\"day_id\":9,\"post_id\":1,\"scheduled_for\":\"") + when +
                  "\",\"year\":2025}\n");
    // Every accepted time keeps the post in the due list.
    EXPECT_EQ(ws.calendar().body["due_posts"].size(), 1u);
  }
}

// Victory Day is approved and could be scheduled, so the malformed dates are refused for their
// form alone. The posts in other states get a well-formed date, so there it is the state that
// refuses.
TEST_F(PostWorkflow, RefusedSchedules) {
  ws.post(kVictory, 2025, "approved", "x", std::nullopt, "2025-12-01 10:00:00");
  ws.post(SocialWorkspace::kNewYear, 2025, "scheduled", "x", "2025-12-31", "2025-12-20");
  ws.post(SocialWorkspace::kChristmas, 2025, "posted");
  ws.post(SocialWorkspace::kEkushey, 2025, "draft");
  auto schedule = [this](int64_t day, const std::string& when) {
    return [=, this] {
      return ws.post_move(day, "schedule", Json{{"year", 2025}, {"scheduled_for", when}});
    };
  };
  // The opening of the message, up to the quote before the rejected value. The loop adds the value
  // and the closing quote, so the reply must repeat the input unchanged, leading space included.
  const std::string shape =
      "validation error: field 'scheduled_for' must be an ISO date or datetime (YYYY-MM-DD) — got "
      "'";
  std::vector<Refusal> cases;
  // These cover a day-first date, a day that February lacks, a leading space, a time that is no
  // time, an hour past 23, and extra words after a valid time. The last shows that the whole
  // string must match and not just its start.
  for (const char* bad : {"10/12/2025", "2025-02-30", " 2025-12-10", "2025-12-10Tnonsense",
                          "2025-12-10T25:00", "2025-12-10 09:00 tomorrow"}) {
    // The rejected text also serves as the case's name. Refusal keeps the bare pointer, which is
    // fine for string literals because they last as long as the program.
    cases.push_back({bad, schedule(kVictory, bad), 400, shape + bad + "'"});
  }
  cases.push_back({"missing",
                   [this] {
                     return ws.post_move(kVictory, "schedule", Json{{"year", 2025}});
                   },
                   400, "missing or empty field: scheduled_for"});
  // A post that already has a date is refused too, so this route cannot move it to another day;
  // the post must first go back to draft and be approved again.
  cases.push_back({"scheduled", schedule(SocialWorkspace::kNewYear, "2025-12-30"), 409,
                   "invalid status transition: only an approved post can be scheduled — this "
                   "post is scheduled — approve it first"});
  cases.push_back({"draft", schedule(SocialWorkspace::kEkushey, "2025-12-30"), 409,
                   "invalid status transition: only an approved post can be scheduled — this "
                   "post is draft — approve it first"});
  cases.push_back({"posted", schedule(SocialWorkspace::kChristmas, "2025-12-30"), 409,
                   "conflict: this post is marked posted — scheduling it would rewrite the record "
                   "of what went out"});
  // Scheduling is refused with the same text as an edit, so it follows the edit permission.
  // Marking a post posted, tested below, follows the approval permission instead and shuts out the
  // marketer as well.
  cases.push_back({"designer",
                   [this] {
                     return ws.post_move(kVictory, "schedule",
                                         Json{{"scheduled_for", "2025-12-20"}, {"actor_id", 4}});
                   },
                   403,
                   "forbidden: sara (Designer) cannot edit social posts — the core grants social "
                   "edits to the CEO, the Project Manager and the Marketer"});
  expect_refusals(ws, cases);
}

// The refusals run first, while the Victory Day post is still scheduled. Once it is marked posted,
// the marketer's request could no longer be checked against a post that is ready to go.
TEST_F(PostWorkflow, MarkingPosted) {
  ws.post(kVictory, 2025, "scheduled", "x", "2025-12-16T09:00", "2025-12-01 10:00:00");
  ws.post(SocialWorkspace::kValentine, 2025, "approved", "x", std::nullopt, "2025-02-01");
  expect_refusals(
      ws,
      {
          {"never scheduled",
           [this] {
             return ws.post_move(SocialWorkspace::kValentine, "mark-posted",
                                 Json{{"year", 2025}, {"actor_id", 1}});
           },
           409,
           "invalid status transition: a post is marked posted only after it has been "
           "approved and scheduled — this post is approved"},
          {"marketer",
           [this] {
             return ws.post_move(kVictory, "mark-posted", Json{{"year", 2025}, {"actor_id", 3}});
           },
           403,
           "forbidden: mitu (Marketer) cannot approve social posts — approval is CEO and "
           "Project Manager work; the person who drafts a post does not approve it"},
      });
  ApiReply reply = ws.post_move(kVictory, "mark-posted", Json{{"year", 2025}, {"actor_id", 1}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["post"]["posted_at"], "2025-12-16 10:00:00");
  EXPECT_EQ(reply.body["post"]["posted_by_user_id"], 1);
  // A posted post has no due state left, although its scheduled time, 09:00, lies an hour before
  // the clock's 10:00.
  EXPECT_EQ(reply.body["post"]["due"], nullptr);
  EXPECT_EQ(audit("social.post.mark_posted"), "1|{\"day_id\":9,\"post_id\":1,\"year\":2025}\n");
  // Repeating the move is a conflict and not a silent success, so a client that retries after a
  // lost reply will see 409.
  ApiReply again = ws.post_move(kVictory, "mark-posted", Json{{"year", 2025}, {"actor_id", 1}});
  EXPECT_EQ(again.status, 409);
  EXPECT_EQ(error_message(again), "conflict: this post is already marked posted");
}

// A rejection takes an approved, scheduled or idea post to draft and clears approver, approval
// time and date. An approval through the inbox must leave the same row and audit entry as the
// approve route.
TEST_F(PostWorkflow, TheInboxDecision) {
  struct Case {
    const char* status;
    const char* decision;
    std::string row;
  };
  const std::vector<Case> cases = {
      {"approved", "reject", "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"scheduled", "reject", "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"idea", "reject", "draft|Words for the day|NULL|NULL|NULL|NULL|NULL|NULL|NULL"},
      {"draft", "approve",
       "approved|Words for the day|NULL|NULL|2|'2025-12-16 10:00:00'|NULL|NULL|NULL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.status) + " " + c.decision);
    ws.db().exec("DELETE FROM social_posts; DELETE FROM audit_log;");
    // The date is given to the scheduled post alone, and the approval time to the approved and
    // scheduled ones, so a rejection has something to clear in those cases.
    const int64_t post =
        ws.post(kVictory, 2025, c.status, "Words for the day",
                std::string(c.status) == "scheduled" ? std::optional<std::string>("2025-12-16")
                                                     : std::nullopt,
                std::string(c.status) == "idea" || std::string(c.status) == "draft"
                    ? std::nullopt
                    : std::optional<std::string>("2025-12-12 08:00:00"));
    // The note goes out with both decisions, but the audit detail expected for the approval has no
    // note; it is recorded for a rejection.
    ApiReply reply =
        decide(post, {{"decision", c.decision}, {"note", "Tone it down"}, {"actor_id", 2}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(victory_row(), c.row + "\n");
    EXPECT_EQ(reply.body["post"]["id"], post);
    if (std::string(c.decision) == "reject") {
      EXPECT_EQ(audit("social.post.reject"),
                "2|{\"day_id\":9,\"note\":\"Tone it down\",\"post_id\":" + std::to_string(post) +
                    ",\"year\":2025}\n");
    } else {
      // The same approval the approve route writes.
      EXPECT_EQ(audit("social.post.approve"),
                "2|{\"day_id\":9,\"post_id\":" + std::to_string(post) + ",\"year\":2025}\n");
    }
  }
  // The post of the loop's last case is still stored with id 1. Clearing the audit table leaves
  // just the entry of the next rejection, which sends no note and must record it as null instead
  // of dropping the key.
  ws.db().exec("DELETE FROM audit_log;");
  ASSERT_EQ(decide(1, {{"decision", "reject"}, {"actor_id", 1}}).status, 200);
  EXPECT_EQ(audit("social.post.reject"),
            "1|{\"day_id\":9,\"note\":null,\"post_id\":1,\"year\":2025}\n");
}

TEST_F(PostWorkflow, RefusedInboxDecisions) {
  const int64_t posted = ws.post(SocialWorkspace::kChristmas, 2025, "posted");
  // The text is one ideographic space, which counts as blank just as ASCII spaces do. The draft
  // therefore cannot be approved, though its state would allow it.
  const int64_t draft = ws.post(kVictory, 2025, "draft", "\u3000");
  // The case without an actor is a rejection, so turning a post down needs the same standing as
  // approving it. The decision word is matched exactly: "Approve" with a capital is refused.
  auto decision = [this](int64_t id, Json body) { return [=, this] { return decide(id, body); }; };
  expect_refusals(
      ws, {
              {"posted", decision(posted, {{"decision", "reject"}, {"actor_id", 1}}), 409,
               "conflict: this post is already marked posted"},
              {"capital A", decision(draft, {{"decision", "Approve"}, {"actor_id", 1}}), 400,
               "field 'decision' must be \"approve\" or \"reject\""},
              {"no decision", decision(draft, {{"actor_id", 1}}), 400,
               "missing or empty field: decision"},
              {"blank words", decision(draft, {{"decision", "approve"}, {"actor_id", 1}}), 400,
               "validation error: there is no post text to approve yet — write or generate the "
               "post first"},
              {"no actor", decision(draft, {{"decision", "reject"}}), 400,
               "validation error: field 'actor_id' is required: only the CEO and the Project "
               "Manager can approve social posts"},
              {"no post", decision(999, {{"decision", "reject"}, {"actor_id", 1}}), 404,
               "social post not found: id 999"},
          });
}

// A picture is an image asset, or the output of a finished Studio design that
// lies in the workspace's generations folder.
class PostPicture : public PostWorkflow {
 protected:
  // Stores a job in the given state. Without an output the job gets no result at all, which
  // differs from a result whose output is an empty string; tests below use both. A queued job is
  // left as it was enqueued, and passing another kind gives a finished job that is not a design.
  int64_t design(const std::string& status, std::optional<std::string> output,
                 const std::string& kind = "design") {
    const int64_t id = ai::enqueue_job(
        ws.db(), kind, kind == "design" ? ai::kCoreDesign : ai::kCoreLanguage, Json::object());
    std::optional<Json> result;
    if (output) result = Json{{"output", *output}};
    if (status != "queued") ai::set_job_status(ws.db(), id, status, result);
    return id;
  }
  // Builds the path as text and creates no file. A name may contain "..", which stays in the
  // string unresolved.
  std::string generated(const std::string& name) {
    return (ws.dir() / "generations" / name).string();
  }
  ApiReply picture(int64_t day, Json change) {
    change["year"] = 2025;
    return ws.put_post(day, change);
  }
};

// Attaches one finished job to two posts. The first attachment creates the asset row and the
// second must find it again by its job instead of adding another.
TEST_F(PostPicture, AFinishedDesignIsRegisteredOnce) {
  ws.post(kVictory, 2025, "draft");
  ws.post(SocialWorkspace::kChristmas, 2025, "draft");
  const int64_t job = design("done", generated("job-7.png"));
  ApiReply reply = picture(kVictory, {{"image_job_id", job}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["post"]["image"]["kind"], "design_render");
  EXPECT_EQ(reply.body["post"]["image"]["original_name"], "job-7.png");
  ASSERT_EQ(picture(SocialWorkspace::kChristmas, {{"image_job_id", job}}).status, 200);
  // The path is compared inside the query and printed as 1 when equal, which keeps the workspace's
  // own folder out of the expected text. The owner stays day 9, the first to attach the design,
  // even after Christmas uses it too.
  EXPECT_EQ(ws.sqlite("SELECT id, kind, owner_type, owner_id, job_id, path = '" +
                      generated("job-7.png") + "', original_name FROM assets"),
            "1|design_render|social_day|9|" + std::to_string(job) + "|1|job-7.png\n");
  EXPECT_EQ(ws.sqlite("SELECT day_id, image_asset_id FROM social_posts ORDER BY id"),
            "9|1\n10|1\n");
  // clear_image wins over an asset named with it.
  ASSERT_EQ(picture(kVictory, {{"clear_image", true}, {"image_asset_id", 1}}).status, 200);
  EXPECT_EQ(ws.sqlite("SELECT quote(image_asset_id) FROM social_posts WHERE day_id = 9"), "NULL\n");
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM assets"), "1\n");  // the asset row stays
}

TEST_F(PostPicture, ImageAssetsOnly) {
  ws.post(kVictory, 2025, "draft");
  // Assets 1 and 2 are pictures for different reasons: the first has no mime type but an image
  // extension in capitals, the second has no extension but an image mime type. Asset 5 looks like
  // a picture, but a name made of a leading dot and "png" has no extension.
  ws.db().exec(
      "INSERT INTO assets (id, kind, path, original_name, mime) VALUES "
      "(1, 'reference', '/w/board/look.JPG', 'look.JPG', NULL), "
      "(2, 'swatch_image', '/w/swatch', 'swatch', 'image/webp'), "
      "(3, 'tech_pack_pdf', '/w/exports/pack.pdf', 'pack.pdf', 'application/pdf'), "
      "(4, 'reference', '/w/notes.txt', 'notes.txt', NULL), "
      "(5, 'reference', '/w/.png', '.png', NULL);");
  for (int64_t asset : {1, 2}) {
    SCOPED_TRACE(asset);
    ApiReply reply = picture(kVictory, {{"image_asset_id", asset}});
    ASSERT_EQ(reply.status, 200) << reply.body.dump();
    EXPECT_EQ(reply.body["post"]["image_asset_id"], asset);
  }
  std::vector<Refusal> cases;
  // By now the post holds asset 2 from the loop above. Since the snapshot includes that column,
  // the refusals must also leave the earlier picture in place.
  for (int64_t asset : {3, 4, 5}) {
    cases.push_back({"not a picture",
                     [=, this] {
                       return picture(kVictory, {{"image_asset_id", asset}});
                     },
                     400,
                     "validation error: asset " + std::to_string(asset) +
                         " is not an image — only a picture can be attached"});
  }
  cases.push_back({"no asset",
                   [this] {
                     return picture(kVictory, {{"image_asset_id", 99}});
                   },
                   404, "asset not found: id 99"});
  expect_refusals(ws, cases);
}

// Each job differs from an attachable one in a single respect: its state, its kind, where its
// output lies, or having no output. They are all enqueued before expect_refusals takes its
// snapshot, which lists the jobs.
TEST_F(PostPicture, OnlyAFinishedDesignInsideTheGenerationsFolder) {
  ws.post(kVictory, 2025, "draft");
  const int64_t queued = design("queued", std::nullopt);
  const int64_t failed = design("failed", std::nullopt);
  // The output lies in the right folder, so the job's kind is the one reason left to refuse it.
  const int64_t copy = design("done", generated("words.png"), "copy");
  const int64_t outside = design("done", "/etc/passwd");
  // As text this path begins with the generations folder, but resolving ".." leads to a file
  // beside it. Comparing prefixes without resolving the path first would let it through.
  const int64_t climbing = design("done", generated("../loomaris.db"));
  // A relative path is refused even though it names the generations folder; the output has to be
  // given as a full path inside it.
  const int64_t relative = design("done", "generations/job-1.png");
  const int64_t nothing = design("done", std::nullopt);
  const int64_t empty = design("done", "");
  auto attach = [this](int64_t job) {
    return [=, this] { return picture(kVictory, {{"image_job_id", job}}); };
  };
  auto text = [](int64_t job, const std::string& rest) {
    return "validation error: job " + std::to_string(job) + rest;
  };
  const std::string outside_text =
      " names an output outside the workspace's generations folder — it cannot be attached";
  expect_refusals(
      ws, {
              {"queued", attach(queued), 400,
               text(queued, " is queued — only a finished Studio design can be attached")},
              {"failed", attach(failed), 400,
               text(failed, " is failed — only a finished Studio design can be attached")},
              {"a copy job", attach(copy), 400,
               text(copy, " is a copy job — only a finished Studio design can be attached")},
              {"outside", attach(outside), 400, text(outside, outside_text)},
              {"climbing out", attach(climbing), 400, text(climbing, outside_text)},
              {"relative", attach(relative), 400, text(relative, outside_text)},
              {"no output", attach(nothing), 400, text(nothing, " has no output file to attach")},
              {"empty output", attach(empty), 400, text(empty, " has no output file to attach")},
              {"no job", attach(999), 404, "job not found: id 999"},
          });
}

}  // namespace
}  // namespace loomaris
