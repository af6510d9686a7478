// Every move of a copy whose text job has finished but whose words the row
// has not taken yet: the move takes the job's outcome into the row first and
// then acts on it, so the reply and the stored row agree, and an approval is
// never undone by the reply that announces it. An approval signs off only the
// words it names: new words refuse it and stay stored as a draft to be read.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "ai/jobs.hpp"
#include "marketing_fixture.hpp"
#include "support/fixed_clock.hpp"
#include "support/shown_words_cases.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::MarketingWorkspace;
using W = MarketingWorkspace;

constexpr const char* kJobWords = "Eid in linen, from the engine";
constexpr const char* kNewWords =
    "conflict: new words came from the Vodururu Zaze (LMR·L1) since this copy was shown — read "
    "them first: they wait as a draft";

// Public: the table's moves reach the workspace through the fixture.
class CopyMovesTakeOverFirst : public ::testing::Test {
 public:
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;
  int64_t style = ws.style("PJ-01", 1250.0);
  int64_t campaign = ws.campaign(style);

  // The stored row, in the shell's quoting.
  std::string row(int64_t copy) {
    return ws.sqlite(
        "SELECT status, text, quote(approved_by_user_id), quote(posted_at), "
        "quote(image_asset_id), quote(gen_job_id) FROM marketing_copies WHERE id = " +
        std::to_string(copy));
  }
  // The reply's view of the copy, in the same form as row().
  static std::string row_of(const Json& view) {
    auto quoted = [](const Json& value) -> std::string {
      if (value.is_null()) return "NULL";
      if (value.is_string()) return "'" + value.get<std::string>() + "'";
      return value.dump();
    };
    return view["status"].get<std::string>() + "|" + view["text"].get<std::string>() + "|" +
           quoted(view["approved_by_user_id"]) + "|" + quoted(view["posted_at"]) + "|" +
           quoted(view["image_asset_id"]) + "|" + quoted(view["gen_job_id"]) + "\n";
  }
  int64_t audits(const std::string& action) {
    return ws.db().query_int64("SELECT count(*) FROM audit_log WHERE action = ?1", action);
  }
};

TEST_F(CopyMovesTakeOverFirst, EveryMoveActsOnTheJobsWordsAndAnswersTheRow) {
  struct Case {
    const char* name;
    const char* status;  // "draft", "approved" or "posted" (approved, then posted)
    std::function<ApiReply(CopyMovesTakeOverFirst&, int64_t copy)> move;
    int reply_status;
    std::string row;      // after the move; {next} a new job
    std::string audit;    // the move's audit action, written once on success
    std::string refusal;  // the message of a refused move
  };
  using T = CopyMovesTakeOverFirst;
  const std::vector<Case> cases = {
      {"approve", "draft", [](T& t, int64_t) { return t.ws.approve(t.campaign, "fb"); }, 409,
       "draft|Eid in linen, from the engine|NULL|NULL|NULL|NULL", "marketing.copy.approve",
       kNewWords},
      {"approve from the inbox", "draft",
       [](T& t, int64_t copy) { return t.ws.decide(copy, "approve", W::kProjectManager); }, 409,
       "draft|Eid in linen, from the engine|NULL|NULL|NULL|NULL", "marketing.copy.approve",
       kNewWords},
      {"send back from the inbox", "approved",
       [](T& t, int64_t copy) { return t.ws.decide(copy, "reject"); }, 200,
       "draft|Eid in linen, from the engine|NULL|NULL|NULL|NULL", "marketing.copy.reject", ""},
      {"edit the words", "approved",
       [](T& t, int64_t) { return t.ws.write_text(t.campaign, "fb", "Typed words"); }, 200,
       "draft|Typed words|NULL|NULL|NULL|NULL", "", ""},
      {"clear the picture", "approved",
       [](T& t, int64_t) {
         return t.ws.copy_call("POST", t.campaign, "fb", "/attach-image",
                               Json{{"clear", true}, {"actor_id", W::kMarketer}});
       },
       200, "draft|Eid in linen, from the engine|NULL|NULL|NULL|NULL", "", ""},
      {"mark posted", "approved", [](T& t, int64_t) { return t.ws.mark_posted(t.campaign, "fb"); },
       409, "draft|Eid in linen, from the engine|NULL|NULL|NULL|NULL", "marketing.copy.mark_posted",
       kNewWords},
      {"mark a posted copy posted", "posted",
       [](T& t, int64_t) { return t.ws.mark_posted(t.campaign, "fb"); }, 409,
       "approved|Old words|1|'2027-01-20 10:00:00'|NULL|NULL", "marketing.copy.mark_posted",
       "conflict: this copy is already marked posted"},
      {"generate", "approved",
       [](T& t, int64_t) {
         return t.ws.copy_call("POST", t.campaign, "fb", "/generate",
                               Json{{"actor_id", W::kMarketer}});
       },
       200, "draft|Eid in linen, from the engine|NULL|NULL|NULL|{next}", "marketing.copy.generate",
       ""},
  };
  const int64_t fb = ws.db().query_int64("SELECT id FROM marketing_channels WHERE key = 'fb'");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ws.db().exec("DELETE FROM marketing_copies; DELETE FROM audit_log; DELETE FROM jobs;");
    const std::string status = c.status;
    const bool approved = status != "draft";
    ws.db().execute(
        "INSERT INTO marketing_copies (campaign_id, channel_id, text, status, "
        "approved_by_user_id, approved_at, posted_at, posted_by_user_id) VALUES (?1, ?2, "
        "'Old words', ?3, ?4, ?5, ?6, ?4)",
        campaign, fb, approved ? "approved" : "draft",
        approved ? std::optional<int64_t>(1) : std::nullopt,
        approved ? std::optional("2027-01-15 10:00:00") : std::nullopt,
        status == "posted" ? std::optional("2027-01-20 10:00:00") : std::nullopt);
    const int64_t copy = ws.db().last_insert_rowid();
    const int64_t job = ai::enqueue_job(ws.db(), "copy", ai::kCoreLanguage, Json::object());
    ai::set_job_status(ws.db(), job, "done", Json{{"text", kJobWords}});
    ws.db().execute("UPDATE marketing_copies SET gen_job_id = ?1 WHERE id = ?2", job, copy);

    const ApiReply reply = c.move(*this, copy);
    ASSERT_EQ(reply.status, c.reply_status) << reply.body.dump();
    std::string expected = c.row + "\n";
    if (auto at = expected.find("{next}"); at != std::string::npos) {
      expected.replace(at, 6, std::to_string(job + 1));
    }
    EXPECT_EQ(row(copy), expected);
    if (c.reply_status == 200) {
      EXPECT_EQ(row_of(reply.body["copy"]), expected);
      if (!c.audit.empty()) {
        EXPECT_EQ(audits(c.audit), 1);
      }
    } else {
      EXPECT_EQ(error_message(reply), c.refusal);
      EXPECT_EQ(audits(c.audit), 0);
    }
  }
}

// An approval, from the Marketing screen or from the inbox, names the words it
// was shown (or none): it signs them off only when they are the copy's words
// after the take-over; other words refuse it, the take-over kept, nothing approved.
TEST_F(CopyMovesTakeOverFirst, AnApprovalSignsOffOnlyTheWordsItNames) {
  using T = CopyMovesTakeOverFirst;
  struct Route {
    const char* name;
    int64_t approver;
    std::function<ApiReply(T&, int64_t copy, Json body)> call;
  };
  const std::vector<Route> routes = {
      {"the screen's Approve", W::kCeo,
       [](T& t, int64_t, Json body) {
         body["actor_id"] = W::kCeo;
         return t.ws.copy_call("POST", t.campaign, "fb", "/approve", body);
       }},
      {"the inbox's approve", W::kProjectManager,
       [](T& t, int64_t copy, Json body) {
         body["actor_id"] = W::kProjectManager;
         body["decision"] = "approve";
         return t.ws.call("POST", "/api/v1/approvals/marketing/" + std::to_string(copy), body);
       }},
  };
  const int64_t fb = ws.db().query_int64("SELECT id FROM marketing_channels WHERE key = 'fb'");
  for (const Route& route : routes) {
    for (const testing::ShownWordsCase& c : testing::shown_words_cases("copy", kJobWords)) {
      SCOPED_TRACE(std::string(route.name) + ": " + c.name);
      ws.db().exec("DELETE FROM marketing_copies; DELETE FROM audit_log; DELETE FROM jobs;");
      const bool approved = c.status == "approved";
      ws.db().execute(
          "INSERT INTO marketing_copies (campaign_id, channel_id, text, status, "
          "approved_by_user_id, approved_at) VALUES (?1, ?2, 'Old words', ?3, ?4, ?5)",
          campaign, fb, c.status, approved ? std::optional<int64_t>(W::kCeo) : std::nullopt,
          approved ? std::optional("2027-01-15 10:00:00") : std::nullopt);
      const int64_t copy = ws.db().last_insert_rowid();
      std::optional<int64_t> job;
      if (c.job != testing::ShownJob::None) {
        job = ai::enqueue_job(ws.db(), "copy", ai::kCoreLanguage, Json::object());
        const bool done = c.job == testing::ShownJob::Done;
        ai::set_job_status(
            ws.db(), *job, done ? "done" : "failed",
            done ? Json{{"text", kJobWords}} : Json{{"error", {{"code", "engine_error"}}}});
        ws.db().execute("UPDATE marketing_copies SET gen_job_id = ?1 WHERE id = ?2", *job, copy);
      }

      Json body = Json::object();
      if (c.text) body["text"] = *c.text;
      const ApiReply reply = route.call(*this, copy, body);
      ASSERT_EQ(reply.status, c.reply_status) << reply.body.dump();
      EXPECT_EQ(ws.sqlite("SELECT status, text, quote(approved_by_user_id), quote(gen_job_id) "
                          "FROM marketing_copies WHERE id = " +
                          std::to_string(copy)),
                testing::shown_words_row(c.row, route.approver, job));
      EXPECT_EQ(audits("marketing.copy.approve"), c.reply_status == 200 ? 1 : 0);
      if (c.reply_status != 200) {
        EXPECT_EQ(error_message(reply), c.refusal);
      }
    }
  }
}

}  // namespace
}  // namespace loomaris
