// Every move of a post whose generation job has finished but whose words the
// row has not taken yet (a view under another program's lock only showed
// them): the move takes the job's outcome into the row first and then acts on
// it, so the reply and the stored row agree, and an approval is never undone
// by the reply that announces it. An approval signs off only the words it
// names: new words refuse it and stay stored as a draft to be read.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ai/jobs.hpp"
#include "social_fixture.hpp"
#include "support/shown_words_cases.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::SocialWorkspace;

constexpr int64_t kVictory = SocialWorkspace::kVictory;
constexpr const char* kJobWords = "Words from the engine";
constexpr const char* kNewWords =
    "conflict: new words came from the Vodururu Zaze (LMR·L1) since this post was shown — read "
    "them first: they wait as a draft";

class MovesTakeOverFirst : public ::testing::Test {
 protected:
  SocialWorkspace ws;

  // The stored row, in the shell's quoting.
  std::string row(int64_t post) {
    return ws.sqlite(
        "SELECT status, text, quote(idea), quote(approved_by_user_id), quote(scheduled_for), "
        "quote(platform_label), quote(gen_job_id) FROM social_posts WHERE id = " +
        std::to_string(post));
  }
  // The reply's view of the post, in the same form as row().
  static std::string row_of(const Json& view) {
    auto quoted = [](const Json& value) -> std::string {
      if (value.is_null()) return "NULL";
      if (value.is_string()) return "'" + value.get<std::string>() + "'";
      return value.dump();
    };
    return view["status"].get<std::string>() + "|" + view["text"].get<std::string>() + "|" +
           quoted(view["idea"]) + "|" + quoted(view["approved_by_user_id"]) + "|" +
           quoted(view["scheduled_for"]) + "|" + quoted(view["platform_label"]) + "|" +
           quoted(view["gen_job_id"]) + "\n";
  }
  int64_t audits(const std::string& action) {
    return ws.db().query_int64("SELECT count(*) FROM audit_log WHERE action = ?1", action);
  }
};

TEST_F(MovesTakeOverFirst, EveryMoveActsOnTheJobsWordsAndAnswersTheRow) {
  struct Case {
    const char* name;
    const char* status;  // the post as stored before the move
    const char* purpose;
    std::function<ApiReply(SocialWorkspace&, int64_t post)> move;
    int reply_status;
    std::string row;      // after the move; {job} the finished job, {next} a new one
    std::string audit;    // the move's audit action, written once on success
    std::string refusal;  // the message of a refused move
  };
  const auto route = [](const char* move, Json body) {
    return [=](SocialWorkspace& ws, int64_t) { return ws.post_move(kVictory, move, body); };
  };
  const auto inbox = [](const char* decision) {
    return [=](SocialWorkspace& ws, int64_t post) {
      return ws.call("POST", "/api/v1/approvals/social/" + std::to_string(post),
                     Json{{"decision", decision}, {"actor_id", 2}});
    };
  };
  const auto edit = [](Json body) {
    return [=](SocialWorkspace& ws, int64_t) { return ws.put_post(kVictory, body); };
  };
  const std::vector<Case> cases = {
      {"approve", "draft", "text", route("approve", {{"actor_id", 1}}), 409,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|NULL", "social.post.approve", kNewWords},
      {"approve an idea's post", "draft", "idea", route("approve", {{"actor_id", 1}}), 200,
       "approved|Old words|'Words from the engine'|1|NULL|NULL|NULL", "social.post.approve", ""},
      {"approve from the inbox", "draft", "text", inbox("approve"), 409,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|NULL", "social.post.approve", kNewWords},
      {"reject from the inbox", "approved", "text", inbox("reject"), 200,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|NULL", "social.post.reject", ""},
      {"edit the label", "approved", "text", edit({{"platform_label", "fb"}}), 200,
       "draft|Words from the engine|NULL|NULL|NULL|'fb'|NULL", "", ""},
      {"edit the words", "draft", "text", edit({{"text", "Typed words"}}), 200,
       "draft|Typed words|NULL|NULL|NULL|NULL|NULL", "", ""},
      {"schedule", "approved", "text",
       route("schedule", {{"scheduled_for", "2025-12-20"}, {"actor_id", 3}}), 409,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|NULL", "social.post.schedule",
       "invalid status transition: only an approved post can be scheduled — this post is draft "
       "— approve it first"},
      {"mark posted", "scheduled", "text", route("mark-posted", {{"actor_id", 1}}), 409,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|NULL", "social.post.mark_posted",
       kNewWords},
      {"mark a posted post posted", "posted", "text", route("mark-posted", {{"actor_id", 1}}), 409,
       "posted|Old words|NULL|1|'2025-12-16'|NULL|NULL", "social.post.mark_posted",
       "conflict: this post is already marked posted"},
      {"generate a rewrite", "draft", "text", route("generate", {{"purpose", "rewrite"}}), 200,
       "draft|Words from the engine|NULL|NULL|NULL|NULL|{next}", "social.post.generate", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws.db().exec("DELETE FROM social_posts; DELETE FROM audit_log; DELETE FROM jobs;");
    const std::string status = c.status;
    const bool approved = status != "draft";
    const int64_t post = ws.post(
        kVictory, 2025, status, "Old words",
        status == "scheduled" || status == "posted" ? std::optional("2025-12-16") : std::nullopt,
        approved ? std::optional("2025-12-12 10:00:00") : std::nullopt);
    const int64_t job = ws.text_job(c.purpose, "done", Json{{"text", kJobWords}});
    ws.db().execute("UPDATE social_posts SET gen_job_id = ?1 WHERE id = ?2", job, post);

    const ApiReply reply = c.move(ws, post);
    ASSERT_EQ(reply.status, c.reply_status) << reply.body.dump();
    std::string expected = c.row + "\n";
    if (auto at = expected.find("{next}"); at != std::string::npos) {
      expected.replace(at, 6, std::to_string(job + 1));
    }
    EXPECT_EQ(row(post), expected);
    if (c.reply_status == 200) {
      EXPECT_EQ(row_of(reply.body["post"]), expected);
      if (!c.audit.empty()) {
        EXPECT_EQ(audits(c.audit), 1);
      }
    } else {
      EXPECT_EQ(error_message(reply), c.refusal);
      EXPECT_EQ(audits(c.audit), 0);
    }
  }
}

// An approval, from the screen or from the inbox, names the words it was shown
// (or none): it signs them off only when they are the post's words after the
// take-over; other words refuse it, the take-over kept, nothing approved.
TEST_F(MovesTakeOverFirst, AnApprovalSignsOffOnlyTheWordsItNames) {
  struct Route {
    const char* name;
    int64_t approver;
    std::function<ApiReply(SocialWorkspace&, int64_t post, Json body)> call;
  };
  const std::vector<Route> routes = {
      {"the screen's Approve", 1,
       [](SocialWorkspace& ws, int64_t, Json body) {
         body["actor_id"] = 1;
         return ws.post_move(kVictory, "approve", body);
       }},
      {"the inbox's approve", 2,
       [](SocialWorkspace& ws, int64_t post, Json body) {
         body["actor_id"] = 2;
         body["decision"] = "approve";
         return ws.call("POST", "/api/v1/approvals/social/" + std::to_string(post), body);
       }},
  };
  for (const Route& route : routes) {
    for (const testing::ShownWordsCase& c : testing::shown_words_cases("post", kJobWords)) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      ws.db().exec("DELETE FROM social_posts; DELETE FROM audit_log; DELETE FROM jobs;");
      const bool approved = c.status == "approved";
      const int64_t post = ws.post(kVictory, 2025, c.status, "Old words", std::nullopt,
                                   approved ? std::optional("2025-12-12 10:00:00") : std::nullopt);
      std::optional<int64_t> job;
      if (c.job == testing::ShownJob::Done) {
        job = ws.text_job("text", "done", Json{{"text", kJobWords}});
      }
      if (c.job == testing::ShownJob::Failed) {
        job = ws.text_job("text", "failed", Json{{"error", {{"code", "engine_error"}}}});
      }
      if (job) ws.db().execute("UPDATE social_posts SET gen_job_id = ?1 WHERE id = ?2", *job, post);

      Json body = Json::object();
      if (c.text) body["text"] = *c.text;
      const ApiReply reply = route.call(ws, post, body);
      ASSERT_EQ(reply.status, c.reply_status) << reply.body.dump();
      EXPECT_EQ(ws.sqlite("SELECT status, text, quote(approved_by_user_id), quote(gen_job_id) "
                          "FROM social_posts WHERE id = " +
                          std::to_string(post)),
                testing::shown_words_row(c.row, route.approver, job));
      EXPECT_EQ(audits("social.post.approve"), c.reply_status == 200 ? 1 : 0);
      if (c.reply_status != 200) {
        EXPECT_EQ(error_message(reply), c.refusal);
      }
    }
  }
}

// The rewrite works on the words the row took, not on those it was about to lose.
TEST_F(MovesTakeOverFirst, ARewriteIsAskedOfTheTakenWords) {
  const int64_t post = ws.post(kVictory, 2025, "draft", "Old words");
  const int64_t job = ws.text_job("text", "done", Json{{"text", kJobWords}});
  ws.db().execute("UPDATE social_posts SET gen_job_id = ?1 WHERE id = ?2", job, post);
  ASSERT_EQ(ws.post_move(kVictory, "generate", Json{{"purpose", "rewrite"}}).status, 200);
  EXPECT_EQ(ai::get_job(ws.db(), job + 1)->payload["text"], kJobWords);
}

}  // namespace
}  // namespace loomaris
