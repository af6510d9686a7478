// A copy's AI draft: the fact pack (on a pack with a main fabric, and every
// way a fact can be missing), the queued job and its payload, and the
// take-over when the copy is next read, driven by writing the job row as the
// engine's worker would (claim, then set_job_status).
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "marketing/fact_pack.hpp"
#include "marketing/records.hpp"
#include "marketing_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::MarketingWorkspace;
using W = MarketingWorkspace;

// Covers a copy's generated draft from the facts collected for it to the words ending up in its
// row. A generate request stores the facts on the copy, queues a job and links the copy to it; the
// tests then play the engine by claiming the job and recording an outcome. Nothing reaches the
// copy at that moment: the take-over happens when the campaign is next read, which copy_view does.
// The link in gen_job_id decides whose words count, so a test that replaces, drops or outlives the
// link must see the old job's result ignored.
class Generation : public ::testing::Test {
 protected:
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;
  // The half unit makes the price need decimals: 1250.5 is 125050 in minor units and shows as
  // ৳1,250.50.
  int64_t style = ws.style("PJ-01", 1250.5);
  int64_t campaign = ws.campaign(style, 1, "linen, breathable");

  // A pack whose current version holds `groups` as BOM lines, in that sort order.
  void pack_with_bom(int64_t style_id, const std::vector<std::string>& groups) {
    // Pack and version refer to each other, so the pack goes in first, then the version, and the
    // pack's current_version_id is filled in last. Each row id is read before the next insert
    // replaces it.
    ws.db().execute("INSERT INTO tech_packs (style_id) VALUES (?1)", style_id);
    const int64_t pack = ws.db().last_insert_rowid();
    ws.db().execute(
        "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
        "lifecycle_status, source) VALUES (?1, 1, 'v1', 'Draft', 'human')",
        pack);
    const int64_t version = ws.db().last_insert_rowid();
    ws.db().execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", version, pack);
    int64_t order = 0;
    for (const std::string& group : groups) {
      ++order;
      // The second line always gets a NULL composition and gsm. A test picks whether the main
      // fabric has those facts by where it puts the group in the list.
      ws.db().execute(
          "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
          "composition, gsm, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
          version, "L" + std::to_string(order), group, group + " component",
          order == 2 ? std::optional<std::string>() : std::optional<std::string>("100% linen"),
          order == 2 ? std::optional<double>() : std::optional<double>(140.0), order);
    }
  }
  // Calls the builder directly, not through the router. Both lookups are dereferenced at once, so
  // the campaign and the channel must exist.
  Json facts_for(int64_t campaign_id, const std::string& key) {
    auto c = marketing::get_marketing_campaign(ws.db(), campaign_id);
    auto ch = marketing::get_marketing_channel_by_key(ws.db(), key);
    return marketing::build_copy_fact_pack(ws.db(), *c, *ch);
  }
  ApiReply generate(const std::string& key, int64_t campaign_id = 0) {
    // 0 stands for the fixture's own campaign, because a default argument in C++ cannot name a
    // non-static member.
    return ws.copy_call("POST", campaign_id ? campaign_id : campaign, key, "/generate",
                        Json{{"actor_id", W::kMarketer}});
  }
  // The engine's worker: claims the oldest queued job, then records its outcome.
  void engine_finishes(const std::string& status, const Json& result) {
    // The claim picks the job, not the caller: with two in the queue the older one is finished
    // first, which the test of the latest link depends on.
    auto job = ai::claim_next_job(ws.db());
    // On failure this returns from the helper only, before the empty job is dereferenced; the
    // calling test carries on.
    ASSERT_TRUE(job);
    ai::set_job_status(ws.db(), job->id, status, result);
  }
  // Not a plain read: fetching the campaign is also what takes over a finished job's words.
  // Returns JSON null when the channel has no copy.
  Json copy_view(const std::string& key) {
    ApiReply view = ws.call("GET", "/api/v1/marketing/campaigns/" + std::to_string(campaign));
    for (const Json& copy : view.body["copies"]) {
      if (copy["channel_key"] == key) return copy;
    }
    return nullptr;
  }
};

TEST_F(Generation, TheFactPackNamesTheMainFabric) {
  pack_with_bom(style, {"thread", "MAIN FABRIC", "main fabric", "main fabric lining"});
  EXPECT_EQ(json::to_compact(facts_for(campaign, "sms")),
            R"({"channel":{"char_limit":160,"key":"sms","name":"SMS — 160 characters"},)"
            R"("extra_info":"linen, breathable",)"
            R"("fabric":{"component":"MAIN FABRIC component","composition":null,"gsm":null},)"
            R"("price_display":"৳1,250.50","price_minor":125050,"price_missing":false,)"
            R"("showroom_date":"2027-03-10","style_code":"PJ-01","style_id":1,)"
            R"("style_name":"Linen Panjabi"})");
}

TEST_F(Generation, MissingFactsAreNullOrUnconfirmed) {
  struct Case {
    const char* what;
    std::optional<double> price;
    int64_t season;
    std::vector<std::string> groups;  // empty: no pack
    Json fabric;
    Json price_minor;
    std::string price_display;
    Json showroom;
  };
  // A missing price shows as ◆, and a whole amount shows no decimals: 1234567.0 becomes 123456700
  // minor units and ৳1,234,567. "main fabric " with its trailing space is no match, so that case
  // has no fabric. Season 2 yields no showroom date.
  const Case cases[] = {
      {"no pack, no price", std::nullopt, 1, {}, nullptr, nullptr, "◆", "2027-03-10"},
      {"no main fabric",
       1234567.0,
       2,
       {"main fabric ", "lining"},
       nullptr,
       123456700,
       "৳1,234,567",
       nullptr},
      {"main fabric first",
       1250.0,
       1,
       {"Main Fabric", "main fabric"},
       Json{{"component", "Main Fabric component"}, {"composition", "100% linen"}, {"gsm", 140.0}},
       125000,
       "৳1,250",
       "2027-03-10"},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own style, with a fresh code, and its own campaign, so a pack made for
    // one case cannot supply facts to another.
    int64_t s = ws.style("CS-" + std::to_string(++n), c.price, c.season);
    if (!c.groups.empty()) pack_with_bom(s, c.groups);
    Json facts = facts_for(ws.campaign(s, c.season), "fb");
    EXPECT_EQ(facts["fabric"], c.fabric) << c.what;
    EXPECT_EQ(facts["price_minor"], c.price_minor) << c.what;
    EXPECT_EQ(facts["price_display"], c.price_display) << c.what;
    // The flag must agree with the minor price: it is true exactly when that price is null.
    EXPECT_EQ(facts["price_missing"], c.price_minor.is_null()) << c.what;
    EXPECT_EQ(facts["showroom_date"], c.showroom) << c.what;
  }
}

TEST_F(Generation, AQueuedDraftThenItsWordsTakenOver) {
  ASSERT_EQ(ws.write_text(campaign, "fb", "Hand words").status, 200);
  ASSERT_EQ(ws.approve(campaign, "fb").status, 200);
  ApiReply queued = generate("fb");
  ASSERT_EQ(queued.status, 200) << queued.body.dump();
  const Json& copy = queued.body["copy"];
  EXPECT_EQ(copy["gen_state"], "queued");
  EXPECT_EQ(copy["status"], "approved");  // the approval stands until new words arrive
  EXPECT_EQ(copy["facts"]["price_display"], "৳1,250.50");
  const int64_t job = copy["gen_job_id"];
  EXPECT_EQ(ws.sqlite("SELECT kind, core, status FROM jobs"), "copy|LMR·L1|queued\n");
  // Read from the job row and not from the reply, since this is what the engine will be given.
  const Json payload = Json::parse(ws.sqlite("SELECT payload_json FROM jobs"));
  EXPECT_EQ(payload["copy_id"], 1);
  EXPECT_EQ(payload["channel_key"], "fb");
  EXPECT_EQ(payload["instruction"],
            "Write the Facebook Ad / Post copy for this style launch. Use only the facts in the "
            "fact pack — never invent a fabric, composition, GSM, price or date. Where the price "
            "is ◆ the price is unconfirmed: do not state one. Keep within the channel's character "
            "limit when one is set. Return only the copy text.");
  // SQLite's json() strips needless whitespace, so the 1 means that the facts were already stored
  // in compact form.
  EXPECT_EQ(ws.sqlite("SELECT facts_json = json(facts_json), gen_job_id FROM marketing_copies"),
            "1|" + std::to_string(job) + "\n");
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = "
                      "'marketing.copy.generate'"),
            "3|{\"campaign_id\":1,\"channel_key\":\"fb\",\"copy_id\":1,\"job_id\":" +
                std::to_string(job) + "}\n");

  // Claiming alone moves the state the copy reports from queued to running.
  ai::claim_next_job(ws.db());
  EXPECT_EQ(copy_view("fb")["gen_state"], "running");
  ai::set_job_status(ws.db(), job, "done", Json{{"text", "Eid in linen.\n"}});
  // Moved after the job has finished and before the copy is read. The 12:00 in updated_at below
  // therefore shows that the words are taken over by the read, not when the job ends.
  clock.set("2027-02-01T12:00:00Z");
  Json taken = copy_view("fb");
  // The engine's text is kept as it came, including the final newline.
  EXPECT_EQ(taken["text"], "Eid in linen.\n");
  // The new words end the approval, just as a hand edit does, and the link is cleared so that the
  // next read does not take them again.
  EXPECT_EQ(taken["status"], "draft");
  EXPECT_TRUE(taken["gen_job_id"].is_null());
  EXPECT_TRUE(taken["gen_state"].is_null());
  EXPECT_EQ(ws.sqlite("SELECT text, status, quote(approved_by_user_id), quote(gen_job_id), "
                      "updated_at FROM marketing_copies"),
            "Eid in linen.\n|draft|NULL|NULL|2027-02-01 12:00:00\n");
}

TEST_F(Generation, WordlessAndFailedJobsOnlyReport) {
  struct Case {
    const char* what;
    std::string status;
    Json result;
    Json error;
  };
  // An ideographic space counts as blank, so a job that is "done" with only such characters is
  // reported as failed. A failed job passes on its own error if it has one and gets a general one
  // otherwise.
  const Case cases[] = {
      {"spaces only", "done", Json{{"text", " \u3000\t"}},
       Json{{"code", "engine_error"},
            {"message",
             "the Vodururu Zaze (LMR·L1) finished without returning any copy text — the copy is "
             "unchanged"}}},
      {"failed with its error", "failed", Json{{"error", {{"code", "oom"}, {"message", "out"}}}},
       Json{{"code", "oom"}, {"message", "out"}}},
      {"failed without one", "failed", Json::object(),
       Json{{"code", "engine_error"},
            {"message", "the generation job failed without an error message"}}},
  };
  for (const Case& c : cases) {
    // All cases use the same copy: a new request replaces the link to the previous failed job, so
    // an old failure does not block another try.
    ASSERT_EQ(generate("ig").status, 200);
    engine_finishes(c.status, c.result);
    for (int read = 0; read < 2; ++read) {  // reported on every read, the link kept
      Json view = copy_view("ig");
      EXPECT_EQ(view["gen_state"], "failed") << c.what;
      EXPECT_EQ(view["gen_error"], c.error) << c.what;
      EXPECT_EQ(view["text"], "") << c.what;
      EXPECT_FALSE(view["gen_job_id"].is_null()) << c.what;
    }
  }
}

TEST_F(Generation, OnlyTheLatestLinkIsTaken) {
  ASSERT_EQ(generate("sms").status, 200);
  ASSERT_EQ(generate("sms").status, 200);
  // This finishes the older job, while the copy is linked to the newer one. Its words are ignored
  // and the copy still reports queued.
  engine_finishes("done", Json{{"text", "first"}});
  EXPECT_EQ(copy_view("sms")["gen_state"], "queued");
  engine_finishes("done", Json{{"text", "second"}});
  EXPECT_EQ(copy_view("sms")["text"], "second");

  // Hand-written words drop a draft in flight.
  ASSERT_EQ(generate("sms").status, 200);
  // Saving text by hand cuts the link, so the job that finishes next has no copy to deliver to.
  ASSERT_EQ(ws.write_text(campaign, "sms", "by hand").status, 200);
  engine_finishes("done", Json{{"text", "late"}});
  EXPECT_EQ(copy_view("sms")["text"], "by hand");

  // A job row that is gone loses its link.
  ASSERT_EQ(generate("sms").status, 200);
  // Foreign key checks are off during the delete so that the copy is left naming a job that no
  // longer exists. The earlier jobs are all done by now, so only the newest is queued and gets
  // deleted.
  ws.db().exec(
      "PRAGMA foreign_keys = OFF; DELETE FROM jobs WHERE status = 'queued'; "
      "PRAGMA foreign_keys = ON;");
  Json gone = copy_view("sms");
  EXPECT_TRUE(gone["gen_job_id"].is_null());
  EXPECT_TRUE(gone["gen_state"].is_null());
}

// The posting is the record of what went out: a job that ends after it
// never rewrites the words or the approval, it only loses its link.
TEST_F(Generation, AJobEndingAfterThePostingLeavesThePostedCopy) {
  ASSERT_EQ(ws.write_text(campaign, "poster", "Eid, in linen").status, 200);
  // Requested before the approval and the posting, so the link has to survive both; the queued
  // state checked below confirms it does.
  ASSERT_EQ(generate("poster").status, 200);
  ASSERT_EQ(ws.approve(campaign, "poster").status, 200);
  ASSERT_EQ(ws.mark_posted(campaign, "poster").status, 200);
  EXPECT_EQ(copy_view("poster")["gen_state"], "queued");
  // Leaves out gen_job_id, the one column that is expected to change.
  const std::string posted = ws.sqlite(
      "SELECT text, status, approved_by_user_id, approved_at, posted_at, posted_by_user_id, "
      "updated_at FROM marketing_copies");

  engine_finishes("done", Json{{"text", "Rewritten words"}});
  // Several days later, so that clearing the link would show up in updated_at if it counted as an
  // edit.
  clock.set("2027-02-05T09:00:00Z");
  Json view = copy_view("poster");
  EXPECT_EQ(view["text"], "Eid, in linen");
  EXPECT_EQ(view["status"], "approved");
  EXPECT_TRUE(view["gen_job_id"].is_null());
  EXPECT_EQ(ws.sqlite("SELECT text, status, approved_by_user_id, approved_at, posted_at, "
                      "posted_by_user_id, updated_at FROM marketing_copies"),
            posted);
  EXPECT_EQ(ws.sqlite("SELECT quote(gen_job_id) FROM marketing_copies"), "NULL\n");
}

TEST_F(Generation, RefusalsQueueNothing) {
  ASSERT_EQ(ws.write_text(campaign, "fb", "Words").status, 200);
  ASSERT_EQ(ws.approve(campaign, "fb").status, 200);
  ASSERT_EQ(ws.mark_posted(campaign, "fb").status, 200);
  // The negative price sits on a style and campaign of its own, so the other cases still meet the
  // fixture's valid price. Both are created before the snapshot.
  int64_t negative = ws.style("NG-01", -10.0);
  int64_t negative_campaign = ws.campaign(negative);
  const std::string before = ws.marketing_rows();
  testing::expect_refusals({
      {"posted", [&] { return generate("fb"); }, 409,
       "conflict: this copy is marked posted — generating over it would rewrite the record of "
       "what went out. Write a new copy on another channel or campaign instead"},
      {"negative price", [&] { return generate("ig", negative_campaign); }, 400,
       "validation error: style NG-01 carries a negative price on its Style record"},
      {"unknown key", [&] { return generate("tiktok"); }, 400,
       "validation error: no marketing channel with key tiktok"},
      {"designer",
       [&] {
         // Calls the route directly because generate() always sends the Marketer as the actor.
         return ws.copy_call("POST", campaign, "ig", "/generate", Json{{"actor_id", W::kDesigner}});
       },
       403,
       "forbidden: sara (Designer) cannot edit marketing — the core grants marketing edits to the "
       "CEO, the Project Manager and the Marketer"},
  });
  EXPECT_EQ(ws.marketing_rows(), before);
}

}  // namespace
}  // namespace loomaris
