// A copy's workflow through the router: draft -> approved -> posted, every
// refusal with its text and nothing written (the sqlite3 shell compares the
// rows before and after), the approvals inbox's list and decision, and the
// picture of a copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "ai/jobs.hpp"
#include "marketing/inbox_copies.hpp"
#include "marketing_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::MarketingWorkspace;
using W = MarketingWorkspace;

// Runs the life of a marketing copy against a workspace that gtest builds anew for each test, with
// one style and one campaign already in it. Changes go in mostly through the workspace's API
// helpers; rows the API would refuse are inserted straight into the database. Results are checked
// in the JSON replies and, where the stored state matters, through the sqlite3 shell. Expected
// stamps come from the fixed clock, so a test moves it before the step it wants to tell apart.
// Literal ids such as 1 and 2 follow from insertion order, so reordering the setup writes changes
// the expectations. The image tests reuse this fixture and add finished jobs to it.
class CopyWorkflow : public ::testing::Test {
 protected:
  // Members are initialised in declaration order: the clock must be fixed before the workspace
  // writes its first rows, and the campaign needs the style's id.
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;
  int64_t style = ws.style("PJ-01", 1250.0);
  int64_t campaign = ws.campaign(style);

  // Finds the copy by its campaign and channel key, the pair the API addresses it by. The tests
  // call it only once the pair has a row.
  int64_t copy_id(const std::string& key) {
    return ws.db().query_int64(
        "SELECT c.id FROM marketing_copies c JOIN marketing_channels ch ON ch.id = c.channel_id "
        "WHERE c.campaign_id = ?1 AND ch.key = ?2",
        campaign, key);
  }
  // Keeps the order the inbox returns, so comparing the vectors checks sorting as well as
  // membership.
  std::vector<int64_t> inbox_ids() {
    std::vector<int64_t> ids;
    for (const auto& entry : marketing::list_inbox_copies(ws.db())) ids.push_back(entry.copy_id);
    return ids;
  }
};

TEST_F(CopyWorkflow, DraftApprovedPosted) {
  // The outer spaces are deliberate: the text must come back and be stored exactly as sent, not
  // trimmed.
  ApiReply written = ws.write_text(campaign, "sms", " Eid Mubarak! ৳1,250 ");
  ASSERT_EQ(written.status, 200) << written.body.dump();
  const Json& draft = written.body["copy"];
  EXPECT_EQ(draft["status"], "draft");
  EXPECT_EQ(draft["text"], " Eid Mubarak! ৳1,250 ");
  // The two outer spaces count as well. In UTF-8 the sign takes three bytes, so a byte count would
  // give 23 instead of 21.
  EXPECT_EQ(draft["char_count"], 21);  // code points: "৳" is one
  EXPECT_EQ(draft["char_limit"], 160);
  EXPECT_EQ(draft["over_limit"], false);
  EXPECT_EQ(draft["price_missing"], false);

  // Each step gets its own day, so the final row shows which step set which stamp: created on the
  // 1st, approved on the 2nd, posted on the 3rd.
  clock.set("2027-02-02T10:00:00Z");
  // The Project Manager approves and the CEO posts, so swapped approver and poster columns would
  // show up as 2 and 1 reversed.
  ApiReply approved = ws.approve(campaign, "sms", W::kProjectManager);
  ASSERT_EQ(approved.status, 200) << approved.body.dump();
  EXPECT_EQ(approved.body["copy"]["status"], "approved");
  EXPECT_EQ(approved.body["copy"]["approved_by_user_id"], W::kProjectManager);
  EXPECT_EQ(approved.body["copy"]["approved_at"], "2027-02-02 10:00:00");

  clock.set("2027-02-03T11:00:00Z");
  ApiReply posted = ws.mark_posted(campaign, "sms");
  ASSERT_EQ(posted.status, 200) << posted.body.dump();
  // Posting does not change the status, which stays "approved". Whether a copy went out is told by
  // posted_at, so code looking for posted copies cannot go by status alone.
  EXPECT_EQ(posted.body["copy"]["status"], "approved");
  EXPECT_EQ(posted.body["copy"]["posted_at"], "2027-02-03 11:00:00");
  EXPECT_EQ(posted.body["copy"]["posted_by_user_id"], W::kCeo);

  // quote() prints a missing job link as NULL; the shell would otherwise show an empty column.
  // updated_at equals the posting time because posting was the last write.
  EXPECT_EQ(ws.sqlite("SELECT text, status, approved_by_user_id, approved_at, posted_at, "
                      "posted_by_user_id, quote(gen_job_id), created_at, updated_at FROM "
                      "marketing_copies"),
            " Eid Mubarak! ৳1,250 |approved|2|2027-02-02 10:00:00|2027-02-03 11:00:00|1|NULL|"
            "2027-02-01 09:00:00|2027-02-03 11:00:00\n");
  // Only approving and posting appear here. Writing the text leaves no audit row under
  // marketing.copy, so a third line would be a change in behaviour.
  EXPECT_EQ(ws.sqlite("SELECT user_id, action, detail FROM audit_log WHERE action LIKE "
                      "'marketing.copy.%' ORDER BY id"),
            "2|marketing.copy.approve|{\"campaign_id\":1,\"copy_id\":1}\n"
            "1|marketing.copy.mark_posted|{\"campaign_id\":1,\"copy_id\":1}\n");

  ApiReply view = ws.call("GET", "/api/v1/marketing/campaigns/" + std::to_string(campaign));
  // The size is asserted first because the next line indexes element 0.
  ASSERT_EQ(view.body["posting_plan"]["posted"].size(), 1u);
  EXPECT_EQ(view.body["posting_plan"]["posted"][0]["channel_key"], "sms");
  EXPECT_TRUE(view.body["posting_plan"]["approved_not_posted"].empty());
}

// An approval belongs to the words that were approved. If the edit kept it, the second text could
// be posted without anyone having agreed to it.
TEST_F(CopyWorkflow, NewWordsOnAnApprovedCopySendItBackToDraft) {
  ASSERT_EQ(ws.write_text(campaign, "fb", "First words").status, 200);
  ASSERT_EQ(ws.approve(campaign, "fb").status, 200);
  ApiReply rewritten = ws.write_text(campaign, "fb", "Second words");
  ASSERT_EQ(rewritten.status, 200);
  EXPECT_EQ(rewritten.body["copy"]["status"], "draft");
  EXPECT_TRUE(rewritten.body["copy"]["approved_by_user_id"].is_null());
  // Approver and time must both be NULL in the row itself, not just left out of the reply.
  EXPECT_EQ(ws.sqlite("SELECT text, status, quote(approved_by_user_id), quote(approved_at) FROM "
                      "marketing_copies"),
            "Second words|draft|NULL|NULL\n");
}

TEST_F(CopyWorkflow, OverTheLimitCountsCodePoints) {
  // The letter takes three bytes in UTF-8, so this string is 480 bytes long but 160 code points,
  // and a limit measured in bytes would wrongly flag it.
  const std::string bengali_160 = [] {
    std::string s;
    for (int i = 0; i < 160; ++i) s += "ক";
    return s;
  }();
  struct Case {
    std::string key;
    std::string text;
    int64_t count;
    bool over;
  };
  // The limit is inclusive: 160 of 160 is fine and 161 is over. A text over the limit still comes
  // back as a copy with its count, so the limit is a flag and not a refusal.
  const Case cases[] = {
      {"sms", bengali_160, 160, false},
      {"sms", bengali_160 + "!", 161, true},
      {"fb", bengali_160 + bengali_160, 320, false},  // no limit on this channel
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.write_text(campaign, c.key, c.text);
    EXPECT_EQ(reply.body["copy"]["char_count"], c.count) << c.key;
    EXPECT_EQ(reply.body["copy"]["over_limit"], c.over) << c.key;
  }
}

// The setup leaves each channel in a different state: fb posted, ig a draft with blank words,
// daraz approved but not posted, and poster with no copy at all. The cases below rely on those
// states.
TEST_F(CopyWorkflow, RefusalsWriteNothing) {
  ASSERT_EQ(ws.write_text(campaign, "fb", "Words").status, 200);
  ASSERT_EQ(ws.approve(campaign, "fb").status, 200);
  ASSERT_EQ(ws.mark_posted(campaign, "fb").status, 200);
  // The API refuses blank text, which is why the blank draft has to be inserted by SQL on the next
  // line.
  ASSERT_EQ(ws.write_text(campaign, "ig", "\t\n ").status, 400);
  // Later cases reach this row under the key "ig", so channel id 2 must be that channel. The
  // no-break space checks that blankness covers more than ASCII whitespace.
  ws.db().execute("INSERT INTO marketing_copies (campaign_id, channel_id, text) VALUES (?1, 2, ?2)",
                  campaign, std::string("\t\u00a0\n"));
  ASSERT_EQ(ws.write_text(campaign, "daraz", "Daraz words").status, 200);
  ASSERT_EQ(ws.approve(campaign, "daraz").status, 200);
  // Taken after the last setup write, so any difference at the end comes from a call that should
  // have been refused.
  const std::string before = ws.marketing_rows();

  // Each entry holds a label, the call, the expected status and the full message. The call sits in
  // a lambda so that lookups such as copy_id run together with it.
  testing::expect_refusals({
      {"text of a posted copy", [&] { return ws.write_text(campaign, "fb", "New"); }, 409,
       "conflict: this copy is marked posted — editing its text would rewrite the record of what "
       "went out. Write a new copy on another channel or campaign instead"},
      {"blank text", [&] { return ws.write_text(campaign, "poster", " \t"); }, 400,
       "missing or empty field: text"},
      {"unknown key", [&] { return ws.write_text(campaign, "SMS", "x"); }, 400,
       "validation error: no marketing channel with key SMS"},
      {"unknown campaign", [&] { return ws.write_text(77, "sms", "x"); }, 404,
       "marketing campaign not found: id 77"},
      {"designer writes", [&] { return ws.write_text(campaign, "sms", "x", W::kDesigner); }, 403,
       "forbidden: sara (Designer) cannot edit marketing — the core grants marketing edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"approve blank words", [&] { return ws.approve(campaign, "ig"); }, 400,
       "validation error: there is no copy text to approve yet — write or generate the copy "
       "first"},
      {"approve posted", [&] { return ws.approve(campaign, "fb"); }, 409,
       "conflict: this copy is already marked posted"},
      {"approve twice", [&] { return ws.approve(campaign, "daraz"); }, 409,
       "conflict: this copy is already approved"},
      {"approve no copy", [&] { return ws.approve(campaign, "poster"); }, 404,
       "marketing copy not found: id 1"},
      {"marketer approves", [&] { return ws.approve(campaign, "daraz", W::kMarketer); }, 403,
       "forbidden: mitu (Marketer) cannot approve marketing copy — approval is CEO and Project "
       "Manager work; the person who drafts a copy does not approve it"},
      {"approve without actor",
       [&] { return ws.copy_call("POST", campaign, "daraz", "/approve", Json::array()); }, 400,
       "validation error: field 'actor_id' is required: only the CEO and the Project Manager can "
       "approve marketing copy"},
      {"post a draft", [&] { return ws.mark_posted(campaign, "ig"); }, 409,
       "invalid status transition: a copy is marked posted only after approval — this copy is "
       "draft — approve it first"},
      {"post twice", [&] { return ws.mark_posted(campaign, "fb"); }, 409,
       "conflict: this copy is already marked posted"},
      {"image of a posted copy",
       [&] {
         // Removing the picture counts as a change to it, so even "clear" is refused once the copy
         // is posted.
         return ws.copy_call("POST", campaign, "fb", "/attach-image", Json{{"clear", true}});
       },
       409,
       "conflict: this copy is marked posted — changing its image would rewrite the record of "
       "what went out. Write a new copy on another channel or campaign instead"},
      {"inbox reject of a posted copy", [&] { return ws.decide(copy_id("fb"), "reject"); }, 409,
       "conflict: this copy is already marked posted"},
      {"inbox approve of a posted copy", [&] { return ws.decide(copy_id("fb"), "approve"); }, 409,
       "conflict: this copy is already marked posted"},
      {"inbox bad decision", [&] { return ws.decide(copy_id("ig"), "Approve"); }, 400,
       "field 'decision' must be \"approve\" or \"reject\""},
      {"inbox missing copy", [&] { return ws.decide(404, "reject"); }, 404,
       "marketing copy not found: id 404"},
      {"inbox by a marketer", [&] { return ws.decide(copy_id("ig"), "reject", W::kMarketer); }, 403,
       "forbidden: mitu (Marketer) cannot approve marketing copy — approval is CEO and Project "
       "Manager work; the person who drafts a copy does not approve it"},
  });
  // A single comparison after all the cases: a refusal that still wrote something fails here even
  // if its status and text were right.
  EXPECT_EQ(ws.marketing_rows(), before);
}

TEST_F(CopyWorkflow, InboxListsDraftsWithWordsAndDecides) {
  ASSERT_EQ(ws.write_text(campaign, "fb", "Facebook words").status, 200);
  // Five minutes between the two drafts gives them different stamps, so the expected inbox order
  // does not hang on a tie.
  clock.set("2027-02-01T09:05:00Z");
  ASSERT_EQ(ws.write_text(campaign, "ig", "Instagram words").status, 200);
  // Only spaces, tabs or a no-break space: never offered, since approve would refuse them.
  for (const char* blank : {"   ", "\t\t", "\n\u00a0\u3000"}) {
    // Each blank row takes the channel id one above the highest in use, so the three rows land on
    // three different channels and clear of fb and ig.
    ws.db().execute(
        "INSERT INTO marketing_copies (campaign_id, channel_id, text) "
        "VALUES (?1, (SELECT COALESCE(MAX(channel_id), 0) + 1 FROM marketing_copies), ?2)",
        campaign, std::string(blank));
  }
  // Five drafts exist by now and only the two with words are listed, the older one first.
  EXPECT_EQ(inbox_ids(), (std::vector<int64_t>{copy_id("fb"), copy_id("ig")}));

  // Moved past both drafts' stamps, so a decision made now gives fb a later updated_at than ig's
  // 09:05.
  clock.set("2027-02-01T10:00:00Z");
  ApiReply decided = ws.decide(copy_id("fb"), "approve");
  ASSERT_EQ(decided.status, 200) << decided.body.dump();
  EXPECT_EQ(decided.body["copy"]["status"], "approved");
  // Approval takes the copy out of the inbox, which lists drafts only.
  EXPECT_EQ(inbox_ids(), (std::vector<int64_t>{copy_id("ig")}));

  // A copy that is approved but not yet posted can still be rejected through the inbox. It becomes
  // a draft again, loses its approval, and so returns to the list.
  ApiReply rejected = ws.decide(copy_id("fb"), "reject", W::kProjectManager);
  ASSERT_EQ(rejected.status, 200);
  EXPECT_EQ(rejected.body["copy"]["status"], "draft");
  EXPECT_TRUE(rejected.body["copy"]["approved_at"].is_null());
  // Rejected last, so listed last.
  EXPECT_EQ(inbox_ids(), (std::vector<int64_t>{copy_id("ig"), copy_id("fb")}));
  const auto entries = marketing::list_inbox_copies(ws.db());
  json::StreamWriter out;
  marketing::write_inbox_copy(out, entries.front());
  // The whole output is compared as text, so key order and spacing are part of the check. Copy id
  // 2 is ig because it was written second, and its two stamps are equal because neither decision
  // touched it.
  EXPECT_EQ(out.take(),
            R"({"campaign_id":1,"campaign_name":"Eid launch","channel_key":"ig",)"
            R"("channel_name":"Instagram Caption","copy_id":2,"created_at":"2027-02-01 09:05:00",)"
            R"("style_code":"PJ-01","style_name":"Linen Panjabi","text":"Instagram words",)"
            R"("updated_at":"2027-02-01 09:05:00"})");
  // A decision in the inbox is logged under the same marketing.copy action names as the copy's own
  // routes, with the user who decided: 1 for the approval, 2 for the rejection.
  EXPECT_EQ(ws.sqlite("SELECT user_id, action FROM audit_log WHERE action LIKE "
                      "'marketing.copy.%' ORDER BY id"),
            "1|marketing.copy.approve\n2|marketing.copy.reject\n");
}

// Adds ready-made jobs to the workflow fixture, so pictures can be attached without any engine
// running.
class CopyImage : public CopyWorkflow {
 protected:
  // A finished job of `kind` whose result names `output`.
  int64_t finished_job(const std::string& kind, const std::string& output) {
    // The job goes straight from queued to done without being claimed. Anything other than
    // "design" is queued on the language core.
    int64_t id = ai::enqueue_job(
        ws.db(), kind, kind == "design" ? ai::kCoreDesign : ai::kCoreLanguage, Json::object());
    ai::set_job_status(ws.db(), id, "done", Json{{"output", output}});
    return id;
  }
  std::string in_generations(const std::string& name) {
    // lexically_normal works on the text alone, so the file need not exist, and it folds ".."
    // away. The result is absolute, like the paths the replies are compared with.
    return (std::filesystem::absolute(ws.dir()) / "generations" / name).lexically_normal();
  }
  ApiReply attach(const std::string& key, Json body) {
    return ws.copy_call("POST", campaign, key, "/attach-image", std::move(body));
  }
};

TEST_F(CopyImage, AFinishedDesignIsRegisteredOnceAndShown) {
  const std::string path = in_generations("eid-hero.png");
  int64_t job = finished_job("design", path);
  ApiReply reply = attach("fb", Json{{"job_id", job}, {"actor_id", W::kMarketer}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  // The asset takes its original_name from the last part of the job's output path.
  EXPECT_EQ(reply.body["copy"]["image"], (Json{{"id", 1},
                                               {"kind", "design_render"},
                                               {"path", path},
                                               {"original_name", "eid-hero.png"}}));
  // Attaching the same job to a second copy must reuse the asset from the first call; the queries
  // below expect one asset row and two copies pointing at it.
  ASSERT_EQ(attach("ig", Json{{"job_id", job}}).status, 200);
  // The asset is owned by the campaign's style and not by a copy, which is what lets several
  // copies share it.
  EXPECT_EQ(ws.sqlite("SELECT id, kind, owner_type, owner_id, job_id FROM assets"),
            "1|design_render|style|1|" + std::to_string(job) + "\n");
  EXPECT_EQ(ws.sqlite("SELECT image_asset_id FROM marketing_copies ORDER BY id"), "1\n1\n");

  // asset_id takes precedence over job_id: no job 999 exists, yet the request succeeds. It also
  // works on sms, which had no copy before, so attaching creates one.
  ApiReply asset_wins = attach("sms", Json{{"asset_id", 1}, {"job_id", 999}});
  EXPECT_EQ(asset_wins.body["copy"]["image_asset_id"], 1);
  // "clear" in turn takes precedence over asset_id: with both given, the picture is removed.
  ApiReply cleared = attach("fb", Json{{"clear", true}, {"asset_id", 1}});
  EXPECT_TRUE(cleared.body["copy"]["image"].is_null());
}

// Only a finished design whose file lies in the generations folder, and only
// a stored picture, may become a copy's image.
TEST_F(CopyImage, RefusalsWriteNothing) {
  // Despite the variable's name this job is never claimed, so it stays queued, and the expected
  // message says so.
  int64_t running = ai::enqueue_job(ws.db(), "design", ai::kCoreDesign, Json::object());
  // The path lies in the right folder, so the job's kind is the only possible reason to refuse it.
  int64_t text_job = finished_job("copy", in_generations("words.png"));
  int64_t outside = finished_job("design", "/etc/passwd");
  // The ".." is folded before the job is stored: generations/../loomaris.db becomes loomaris.db in
  // the workspace folder, one level above the only folder allowed.
  int64_t escaping = finished_job("design", in_generations("../loomaris.db"));
  int64_t no_output = finished_job("design", "");
  // Asset 50 is ruled out by its MIME type. Assets 51 and 52 have none, so the file name decides:
  // .txt is refused and .JPG accepted, whatever its case. Asset 53 has no extension but passes on
  // image/webp.
  ws.db().exec(
      "INSERT INTO assets (id, kind, path, mime) VALUES (50, 'tech_pack_pdf', '/x/pack.pdf', "
      "'application/pdf'), (51, 'reference', '/x/notes.txt', NULL), "
      "(52, 'swatch_image', '/x/swatch.JPG', NULL), (53, 'board', '/x/b', 'image/webp')");
  const std::string before = ws.marketing_rows();
  auto id = [](int64_t n) { return std::to_string(n); };
  struct Case {
    Json body;
    uint16_t status;
    std::string message;
  };
  // The first two bodies do carry a known key, but "clear": false and a fractional asset_id count
  // as giving nothing usable, so both get the general message.
  const Case cases[] = {
      {Json{{"clear", false}}, 400,
       "attach-image takes an 'asset_id', a 'job_id', or 'clear': true"},
      {Json{{"asset_id", 1.5}}, 400,
       "attach-image takes an 'asset_id', a 'job_id', or 'clear': true"},
      {Json{{"asset_id", 404}}, 404, "asset not found: id 404"},
      {Json{{"asset_id", 50}}, 400,
       "validation error: asset 50 is not an image — only a picture can be attached"},
      {Json{{"asset_id", 51}}, 400,
       "validation error: asset 51 is not an image — only a picture can be attached"},
      {Json{{"job_id", 404}}, 404, "job not found: id 404"},
      {Json{{"job_id", running}}, 400,
       "validation error: job " + id(running) +
           " is queued — only a finished Studio design can be attached"},
      {Json{{"job_id", text_job}}, 400,
       "validation error: job " + id(text_job) +
           " is a copy job — only a finished Studio design can be attached"},
      {Json{{"job_id", no_output}}, 400,
       "validation error: job " + id(no_output) + " has no output file to attach"},
      {Json{{"job_id", outside}}, 400,
       "validation error: job " + id(outside) +
           " names an output outside the workspace's generations folder — it cannot be attached"},
      {Json{{"job_id", escaping}}, 400,
       "validation error: job " + id(escaping) +
           " names an output outside the workspace's generations folder — it cannot be attached"},
  };
  for (const Case& c : cases) {
    ApiReply reply = attach("poster", c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(error_message(reply), c.message) << c.body.dump();
  }
  EXPECT_EQ(ws.marketing_rows(), before);  // not even the pair's empty copy
  // These two succeed and write rows, so they must come after the comparison above.
  for (int64_t picture : {52, 53}) {
    EXPECT_EQ(attach("poster", Json{{"asset_id", picture}}).status, 200) << picture;
  }
}

}  // namespace
}  // namespace loomaris
