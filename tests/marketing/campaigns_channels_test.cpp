// Campaigns and channels through the router: the built-in channels, custom
// channels with their keys, deletes that take their copies along, each in one
// transaction (checked with the sqlite3 shell after a refused statement), and
// campaigns with their season rule, name, checklist and note.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "marketing_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::MarketingWorkspace;

// Each test gets its own workspace holding just the built-in channels, ids 1 to 5, so the first
// channel added gets id 6. The tests and the copies helper write that id out.
class Channels : public ::testing::Test {
 protected:
  // The clock is declared before the workspace, so it is already fixed while the workspace is
  // being built and is released after it.
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;

  // The request is made as the marketer, a role that may edit marketing, so a refusal seen through
  // this helper has another cause. The reply of a successful add carries the whole channel list.
  ApiReply add(const std::string& name) {
    return ws.call("POST", "/api/v1/marketing/channels",
                   Json{{"name", name}, {"actor_id", MarketingWorkspace::kMarketer}});
  }
  ApiReply remove(int64_t id) {
    return ws.call("DELETE", "/api/v1/marketing/channels/" + std::to_string(id),
                   Json{{"actor_id", MarketingWorkspace::kMarketer}});
  }
  // The custom channel Email (id 6) with a copy in each of two campaigns, and
  // a Facebook copy beside them; `posted_at` marks Email's first copy posted.
  // Answers the first campaign.
  int64_t add_email_copies(std::optional<std::string> posted_at = std::nullopt) {
    // An EXPECT is used because ASSERT macros return from the function without a value and do not
    // compile in one that returns an id.
    EXPECT_EQ(add("Email").status, 200);
    int64_t style = ws.style("PJ-01", 1250.0);
    int64_t first = ws.campaign(style);
    int64_t second = ws.campaign(style);
    // An empty posted_at binds as NULL, which leaves the first Email copy unposted like the other
    // two. The literal 6 holds only if Email is the first custom channel of the workspace.
    ws.db().execute(
        "INSERT INTO marketing_copies (campaign_id, channel_id, text, posted_at) VALUES "
        "(?1, 6, 'Eid offer', ?3), (?2, 6, 'Eid offer, again', NULL), "
        "(?1, 1, 'On Facebook', NULL)",
        first, second, posted_at);
    return first;
  }
};

TEST_F(Channels, FreshWorkspaceListsTheFiveBuiltInChannels) {
  ApiReply reply = ws.call("GET", "/api/v1/marketing/channels");
  ASSERT_EQ(reply.status, 200);
  // The text is compared byte for byte, so this also fixes the order of the keys, the explicit
  // nulls and the order of the channels. A new field or a changed built-in channel must be entered
  // here.
  EXPECT_EQ(
      reply.body_text,
      R"({"channels":[)"
      R"({"char_limit":null,"copy_count":0,"id":1,"key":"fb","name":"Facebook Ad / Post","posted_count":0,"seeded":true,"sort_order":1},)"
      R"({"char_limit":null,"copy_count":0,"id":2,"key":"ig","name":"Instagram Caption","posted_count":0,"seeded":true,"sort_order":2},)"
      R"({"char_limit":160,"copy_count":0,"id":3,"key":"sms","name":"SMS — 160 characters","posted_count":0,"seeded":true,"sort_order":3},)"
      R"({"char_limit":null,"copy_count":0,"id":4,"key":"daraz","name":"Daraz Description","posted_count":0,"seeded":true,"sort_order":4},)"
      R"({"char_limit":null,"copy_count":0,"id":5,"key":"poster","name":"Showroom Poster Headline","posted_count":0,"seeded":true,"sort_order":5}]})");
}

TEST_F(Channels, ACustomChannelIsKeyedByItsIdAndTrimmed) {
  ApiReply reply = add("  WhatsApp status ");
  ASSERT_EQ(reply.status, 200) << reply.body_text;
  EXPECT_EQ(reply.body["channels"].size(), 6u);
  EXPECT_EQ(add("Email").status, 200);
  // The shell prints NULL as an empty field, so quote() is what makes a missing limit visible. Key
  // and sort order both follow on from the built-in five: id 6 becomes custom-6 at position 6.
  EXPECT_EQ(ws.sqlite("SELECT id, key, name, seeded, quote(char_limit), sort_order FROM "
                      "marketing_channels WHERE seeded = 0 ORDER BY id"),
            "6|custom-6|WhatsApp status|0|NULL|6\n7|custom-7|Email|0|NULL|7\n");
}

TEST_F(Channels, RefusalsWriteNothing) {
  // Taken before the refused calls and compared after them all, so a write by any one of them
  // shows up at the end.
  const std::string before = ws.marketing_rows();
  // The seeded and the missing channel are told apart: id 3 exists and is refused with 400, while
  // id 99 gives 404. An id that is not a number is refused with 400 even though its request names
  // no actor.
  testing::expect_refusals({
      {"blank name", [&] { return add(" \t "); }, 400, "missing or empty field: name"},
      {"no body", [&] { return ws.call("POST", "/api/v1/marketing/channels", Json::array()); }, 400,
       "request body must be a JSON object"},
      {"designer",
       [&] {
         return ws.call("POST", "/api/v1/marketing/channels",
                        Json{{"name", "Email"}, {"actor_id", MarketingWorkspace::kDesigner}});
       },
       403,
       "forbidden: sara (Designer) cannot edit marketing — the core grants marketing edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"seeded", [&] { return remove(3); }, 400,
       "validation error: SMS — 160 characters is one of the five seeded channels — seeded "
       "channels cannot be removed"},
      {"missing", [&] { return remove(99); }, 404, "marketing channel not found: id 99"},
      {"bad id", [&] { return ws.call("DELETE", "/api/v1/marketing/channels/x1", Json::object()); },
       400, "invalid id: x1"},
  });
  EXPECT_EQ(ws.marketing_rows(), before);
}

// The real key is set in a second statement; when it fails, the placeholder
// row must not stay behind to block every later add under the UNIQUE key.
TEST_F(Channels, AFailedAddLeavesNoPlaceholder) {
  // A TEMP trigger lives in this connection alone and never reaches the database file. It lets the
  // insert of the placeholder pass and aborts the update to custom-6, so the failure falls between
  // the two statements.
  ws.db().exec(
      "CREATE TEMP TRIGGER refuse_key BEFORE UPDATE OF key ON marketing_channels "
      "WHEN NEW.key = 'custom-6' BEGIN SELECT RAISE(ABORT, 'key refused'); END;");
  ApiReply failed = add("Email");
  // An abort raised by the trigger is a constraint failure in SQLite, and the router answers it as
  // a conflict.
  EXPECT_EQ(failed.status, 409) << failed.body_text;
  // The shell is a separate connection, so it sees what was committed and not what is pending in
  // the server's own.
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM marketing_channels WHERE key = 'custom-pending'"),
            "0\n");
  ws.db().exec("DROP TRIGGER refuse_key");
  // The rollback also gives back the id, so the retry is numbered 6 again. The trigger has to be
  // gone by then, or it would refuse the same key a second time.
  ASSERT_EQ(add("Email").status, 200);
  EXPECT_EQ(ws.sqlite("SELECT key, name FROM marketing_channels WHERE seeded = 0"),
            "custom-6|Email\n");
}

// What a removal would delete is on the list: each channel's copies in every
// campaign, and how many of them are marked posted.
TEST_F(Channels, TheListCountsEachChannelsCopiesAndThePostedOnes) {
  // With a time given, one of Email's two copies is posted, hence 2/1 for custom-6 below. The
  // Facebook copy is unposted and counts as 1/0.
  add_email_copies("2027-02-01 10:00:00");
  ApiReply reply = ws.call("GET", "/api/v1/marketing/channels");
  ASSERT_EQ(reply.status, 200);
  std::string counts;
  for (const Json& channel : reply.body["channels"]) {
    counts += channel["key"].get<std::string>() + " " +
              std::to_string(channel["copy_count"].get<int64_t>()) + "/" +
              std::to_string(channel["posted_count"].get<int64_t>()) + "; ";
  }
  EXPECT_EQ(counts, "fb 1/0; ig 0/0; sms 0/0; daraz 0/0; poster 0/0; custom-6 2/1; ");
  // The list a change answers with counts the same way.
  EXPECT_EQ(add("SMS blast").body["channels"][5]["copy_count"], 2);
}

TEST_F(Channels, DeletingACustomChannelTakesItsCopiesInOneGo) {
  const int64_t first = add_email_copies();

  // A failure after the copies' delete must leave the copies in place.
  ws.db().exec(
      "CREATE TEMP TRIGGER refuse_delete BEFORE DELETE ON marketing_channels "
      "BEGIN SELECT RAISE(ABORT, 'delete refused'); END;");
  // The trigger fires on the channel's own delete. That both copies are still there afterwards
  // shows that the two deletes are undone together.
  EXPECT_EQ(remove(6).status, 409);
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM marketing_copies WHERE channel_id = 6"), "2\n");
  ws.db().exec("DROP TRIGGER refuse_delete");

  // The same request goes through once the trigger is dropped, which shows that the refused
  // attempt left nothing behind to block it.
  ApiReply reply = remove(6);
  ASSERT_EQ(reply.status, 200) << reply.body_text;
  EXPECT_EQ(reply.body["channels"].size(), 5u);
  EXPECT_EQ(ws.sqlite("SELECT c.text, ch.key FROM marketing_copies c JOIN marketing_channels ch "
                      "ON ch.id = c.channel_id"),
            "On Facebook|fb\n");
  ApiReply view = ws.call("GET", "/api/v1/marketing/campaigns/" + std::to_string(first));
  // The view has one entry for each of the five remaining channels, although the Facebook copy is
  // the single one still stored. The others are unsaved drafts.
  EXPECT_EQ(view.body["copies"].size(), 5u);
}

class Campaigns : public ::testing::Test {
 protected:
  test::FixedClock clock{"2027-02-01T09:00:00Z"};
  MarketingWorkspace ws;
  // These initialisers call into the workspace, so they must stay below it. Their order also fixes
  // the ids that the expected texts contain: PJ-01 is style 1 and WS-02 is style 2, the latter in
  // season 2.
  int64_t style = ws.style("PJ-01", 1250.0);
  int64_t winter_style = ws.style("WS-02", std::nullopt, 2, "Wool Shawl");

  // No actor is filled in here, unlike in the channel helpers, so a test decides for itself
  // whether its body names one. The edits below succeed without it.
  ApiReply create(Json body) {
    return ws.call("POST", "/api/v1/marketing/campaigns", std::move(body));
  }
  ApiReply edit(int64_t id, Json body) {
    return ws.call("PUT", "/api/v1/marketing/campaigns/" + std::to_string(id), std::move(body));
  }
};

TEST_F(Campaigns, CreateStoresTheDefaultChecklistAndShowsEveryChannel) {
  ApiReply reply = create(Json{{"season_id", 1},
                               {"style_id", style},
                               {"name", "   "},
                               {"extra_info", " linen, breathable "},
                               {"actor_id", MarketingWorkspace::kMarketer}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const Json& campaign = reply.body["campaign"];
  EXPECT_EQ(campaign["name"], "Linen Panjabi");  // a blank name takes the style's
  EXPECT_EQ(campaign["season_name"], "Eid 2027");
  EXPECT_EQ(campaign["style_code"], "PJ-01");
  // Neither date is in the request. The social start is 14 days before the showroom date: from 24
  // February, four days reach the end of the month and ten more reach 10 March.
  EXPECT_EQ(campaign["showroom_date"], "2027-03-10");
  EXPECT_EQ(campaign["social_start_date"], "2027-02-24");
  // The fixed clock's time, stored with a space in place of the T and without the Z.
  EXPECT_EQ(campaign["created_at"], "2027-02-01 09:00:00");
  EXPECT_EQ(reply.body["copies"].size(), 5u);
  for (const Json& copy : reply.body["copies"]) {
    // A null id and a null created_at mark an entry made up for the view. The count at the end of
    // the test confirms that creating a campaign stores no copies.
    EXPECT_TRUE(copy["id"].is_null());
    EXPECT_EQ(copy["status"], "draft");
    EXPECT_EQ(copy["char_count"], 0);
    EXPECT_TRUE(copy["created_at"].is_null());
  }
  EXPECT_EQ(reply.body["posting_plan"], Json::parse(R"({"approved_not_posted":[],"posted":[]})"));
  // The note keeps the spaces around it, while a blank name is replaced. The checklist is stored
  // as JSON text with its keys sorted, and the last field is the marketer's user id.
  EXPECT_EQ(ws.sqlite("SELECT name, extra_info, checklist_json, created_by_user_id FROM "
                      "marketing_campaigns"),
            "Linen Panjabi| linen, breathable |[{\"done\":false,\"label\":\"Social plan starts 14 "
            "days pre-launch\"},{\"done\":false,\"label\":\"SMS + Email copy approved\"},"
            "{\"done\":false,\"label\":\"Store theme & packaging ready\"}]|3\n");
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = "
                      "'marketing.campaign.create'"),
            "3|{\"campaign_id\":1,\"style_id\":1}\n");
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM marketing_copies"), "0\n");
}

TEST_F(Campaigns, CreateRefusalsWriteNothing) {
  // The fixture's two styles are already in place here, so the comparison at the end covers just
  // what the refused requests might add.
  const std::string before = ws.marketing_rows();
  struct Case {
    Json body;
    uint16_t status;
    std::string message;
  };
  // Each body has a single fault, so its message cannot be hidden by another. A style id sent as
  // the text "1" is refused and not converted, and an unknown actor stops a request that is
  // otherwise good.
  const Case cases[] = {
      {Json{{"style_id", style}}, 400, "missing or non-integer field: season_id"},
      {Json{{"season_id", 1}, {"style_id", "1"}}, 400, "missing or non-integer field: style_id"},
      {Json{{"season_id", 9}, {"style_id", style}}, 404, "season not found: id 9"},
      {Json{{"season_id", 1}, {"style_id", 99}}, 404, "style not found: id 99"},
      {Json{{"season_id", 1}, {"style_id", winter_style}}, 400,
       "validation error: style WS-02 (Wool Shawl) belongs to a different season — a campaign is "
       "one style's launch in its own season"},
      {Json{{"season_id", 1}, {"style_id", style}, {"actor_id", 77}}, 404, "user not found: id 77"},
  };
  for (const Case& c : cases) {
    ApiReply reply = create(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body.dump();
    EXPECT_EQ(error_message(reply), c.message) << c.body.dump();
  }
  EXPECT_EQ(ws.marketing_rows(), before);
}

TEST_F(Campaigns, EditSetsNameNoteAndChecklist) {
  int64_t id = ws.campaign(style, 1, "old note");
  // The clock moves on so that updated_at can be told from the time of creation.
  clock.set("2027-02-02T10:00:00Z");
  // The name is trimmed, but a checklist label keeps its spaces. An item is done only when the
  // value is the JSON true, so "yes" is stored as false, and keys other than label and done are
  // dropped.
  ApiReply reply = edit(id, Json::parse(R"({"name":" Eid hero ","extra_info":null,"checklist":[
        {"label":"Shoot done","done":true,"extra":1},{"label":" Poster ","done":"yes"}]})"));
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(ws.sqlite("SELECT name, quote(extra_info), checklist_json, updated_at FROM "
                      "marketing_campaigns"),
            "Eid hero|NULL|[{\"done\":true,\"label\":\"Shoot done\"},{\"done\":false,\"label\":\" "
            "Poster \"}]|2027-02-02 10:00:00\n");
  EXPECT_EQ(reply.body["campaign"]["checklist"][0]["label"], "Shoot done");

  // An empty note is stored as an empty text, whereas null above cleared it to NULL. quote() is
  // what shows the difference.
  ASSERT_EQ(edit(id, Json{{"extra_info", ""}}).status, 200);
  EXPECT_EQ(ws.sqlite("SELECT quote(extra_info) FROM marketing_campaigns"), "''\n");

  const std::string before = ws.marketing_rows();
  struct Case {
    Json body;
    uint16_t status;
    std::string message;
  };
  // A null name is refused, while leaving the name out is allowed, as the edit just above shows.
  // In the last case the name and the first item are good and the second label is blank; the
  // unchanged rows prove that no part of such a request is kept.
  const Case refusals[] = {
      {Json{{"name", nullptr}, {"extra_info", "x"}}, 400, "field 'name' must be a string"},
      {Json{{"name", "  "}}, 400, "validation error: a campaign keeps a name"},
      {Json{{"checklist", "none"}}, 400,
       "field 'checklist' must be an array of {label, done} items"},
      {Json{{"checklist", Json::array({1})}}, 400, "each checklist item is an object"},
      {Json::parse(R"({"name":"ok","checklist":[{"label":"a"},{"label":" "}]})"), 400,
       "missing or empty field: label"},
  };
  for (const Case& c : refusals) {
    ApiReply r = edit(id, c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump();
    EXPECT_EQ(error_message(r), c.message) << c.body.dump();
  }
  // An empty body would change nothing, yet an unknown campaign is still reported.
  EXPECT_EQ(error_message(edit(42, Json::object())), "marketing campaign not found: id 42");
  EXPECT_EQ(ws.marketing_rows(), before);
}

TEST_F(Campaigns, ListFiltersBySeasonNewestFirst) {
  // All three are created at the same fixed time, so created_at cannot order them and the higher
  // id has to come first.
  int64_t a = ws.campaign(style);
  int64_t b = ws.campaign(winter_style, 2);
  int64_t c = ws.campaign(style);
  auto ids = [&](const std::string& query) {
    ApiReply reply = ws.call("GET", "/api/v1/marketing/campaigns" + query);
    std::vector<int64_t> out;
    for (const Json& item : reply.body["campaigns"]) out.push_back(item["id"]);
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<int64_t>{c, b, a}));
  EXPECT_EQ(ids("?season_id=1"), (std::vector<int64_t>{c, a}));
  // -1 parses as an id and matches no season, which gives an empty list. An empty value is no id
  // at all and is refused.
  EXPECT_EQ(ids("?season_id=-1"), std::vector<int64_t>{});
  ApiReply bad = ws.call("GET", "/api/v1/marketing/campaigns?season_id=");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(error_message(bad), "query parameter 'season_id' must be an id");
  ApiReply list = ws.call("GET", "/api/v1/marketing/campaigns?season_id=2");
  // List items are shorter than the single view: the checklist and the two launch dates are
  // absent.
  EXPECT_EQ(list.body_text,
            R"({"campaigns":[{"created_at":"2027-02-01 09:00:00","created_by_user_id":null,)"
            R"("extra_info":null,"id":2,"name":"Eid launch","season_id":2,)"
            R"("season_name":"Winter 2027","style_code":"WS-02","style_id":2,)"
            R"("style_name":"Wool Shawl","updated_at":"2027-02-01 09:00:00"}]})");
  ApiReply missing = ws.call("GET", "/api/v1/marketing/campaigns/40");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(error_code(missing), "not_found");
  // The wording differs from the one an edit gives for an unknown id, so the two texts cannot be
  // swapped.
  EXPECT_EQ(error_message(missing), "no marketing campaign 40");
}

}  // namespace
}  // namespace loomaris
