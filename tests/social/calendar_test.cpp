// The calendar of a year through GET /social/days: the built-in days in their
// order, custom days placed by their date and shown only in their year, each
// day's post, and the due list; then custom days added and removed, with
// their refusals and nothing written (checked with the sqlite3 shell), and a
// failure half-way through that leaves no trace.
#include <gtest/gtest.h>

#include "social_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::SocialWorkspace;

// Keeps the order of the reply, so comparing with a list checks the sorting as well as the
// members. It needs a calendar that was answered properly: a refusal has no "days" to walk.
std::vector<std::string> keys_of(const Json& calendar) {
  std::vector<std::string> keys;
  for (const Json& day : calendar["days"]) keys.push_back(day["key"].get<std::string>());
  return keys;
}

// GoogleTest builds a new fixture for every test, so each starts with the twelve built-in days
// alone. That is why the first custom day can be expected to have id 13 and the key "custom-13".
class SocialCalendar : public ::testing::Test {
 protected:
  SocialWorkspace ws;

  ApiReply add_day(Json body) { return ws.call("POST", "/api/v1/social/days", std::move(body)); }
  // Without a body the request names no actor, which the removal accepts; tests of the permission
  // rule pass an actor_id.
  ApiReply remove_day(int64_t id, std::optional<Json> body = std::nullopt) {
    return ws.call("DELETE", "/api/v1/social/days/" + std::to_string(id), std::move(body));
  }
};

TEST_F(SocialCalendar, TheBuiltInDaysOfAYear) {
  ApiReply reply = ws.calendar("?year=2025");
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body["year"], 2025);
  // The workspace's today is fixed at this date, and the due list and the seven-day warning in the
  // other tests are worked out from it.
  EXPECT_EQ(reply.body["today"], "2025-12-16");
  EXPECT_EQ(keys_of(reply.body),
            (std::vector<std::string>{"valentine", "ekushey", "eidfitr", "independence", "boishakh",
                                      "mothers", "eidadha", "puja", "winter", "victory",
                                      "christmas", "newyear"}));
  // The whole object is compared, so a key that is added, dropped or renamed in the day or its
  // post fails here. The post is shown although none is stored: its id is null, its status "idea",
  // its text empty, and it carries the year that was asked for. With no exact day the date is null
  // too, and the note stands in as the display text.
  const Json eid = Json::parse(R"json({
    "custom": false, "custom_date": null, "date": null,
    "date_display": "Mar ◆ (moon-dependent)", "date_note": "Mar ◆ (moon-dependent)", "day": null,
    "id": 3, "idea_seed": "THE season launch: hero Panjabi drop, countdown series, COD reminder.",
    "key": "eidfitr", "month": 3, "name": "Eid-ul-Fitr", "prompt": null, "sort_key": 315,
    "post": {"approved_at": null, "approved_by_user_id": null, "created_at": null, "day_id": 3,
      "due": null, "gen_error": null, "gen_job_id": null, "gen_state": null, "id": null,
      "idea": null,
      "idea_seed": "THE season launch: hero Panjabi drop, countdown series, COD reminder.",
      "image": null, "image_asset_id": null, "platform_label": null, "posted_at": null,
      "posted_by_user_id": null, "scheduled_for": null, "seven_day_warning": false,
      "status": "idea", "text": "", "updated_at": null, "year": 2025}})json");
  EXPECT_EQ(reply.body["days"][2], eid);
  // A built-in day with a month and a day gets its date in the year that was asked for.
  EXPECT_EQ(reply.body["days"][9]["date"], "2025-12-16");
  EXPECT_EQ(reply.body["days"][9]["date_display"], "16 Dec");
  EXPECT_EQ(reply.body["due_posts"], Json::array());
  // Reading the calendar writes nothing.
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM social_posts"), "0\n");
}

// The days are added out of date order on purpose, so a calendar that simply listed them as
// inserted would fail.
TEST_F(SocialCalendar, CustomDaysFallAmongTheBuiltInOnesOnlyInTheirYear) {
  ASSERT_EQ(add_day({{"name", "Showroom opening"}, {"date", "2026-03-20"}}).status, 201);
  ASSERT_EQ(add_day({{"name", "Pop-up"}, {"date", "2026-02-14"}}).status, 201);
  ASSERT_EQ(add_day({{"name", "Second pop-up"}, {"date", "2026-02-14"}}).status, 201);
  ASSERT_EQ(add_day({{"name", "Next year"}, {"date", "2027-01-02"}}).status, 201);
  Json y2026 = ws.calendar("?year=2026").body;
  // The two pop-ups share 14 February and stand behind valentine in the order of their ids. The
  // opening has sort key 320, which puts it after eidfitr at 315, and custom-16 is missing because
  // its date lies in 2027.
  EXPECT_EQ(keys_of(y2026),
            (std::vector<std::string>{"valentine", "custom-14", "custom-15", "ekushey", "eidfitr",
                                      "custom-13", "independence", "boishakh", "mothers", "eidadha",
                                      "puja", "winter", "victory", "christmas", "newyear"}));
  const Json& opening = y2026["days"][5];
  // March the 20th gives 3 * 100 + 20 = 320.
  EXPECT_EQ(opening["sort_key"], 320);
  EXPECT_EQ(opening["date"], "2026-03-20");
  // A custom day shows its year, while a built-in one reads just "16 Dec".
  EXPECT_EQ(opening["date_display"], "20 Mar 2026");
  EXPECT_EQ(opening["custom"], true);
  EXPECT_EQ(opening["post"]["year"], 2026);
  // None of the four custom days falls in 2025, which leaves the twelve built-in ones.
  EXPECT_EQ(keys_of(ws.calendar("?year=2025").body).size(), 12u);
  Json y2027 = ws.calendar("?year=2027").body;
  // The second of January sorts before valentine, the first of the built-in days.
  EXPECT_EQ(keys_of(y2027)[0], "custom-16");
}

TEST_F(SocialCalendar, EachDayShowsItsPostOfTheYearAndTheDueList) {
  // Approved on the 12th for a day on the 16th, which leaves four days and so brings up the
  // warning checked below.
  const int64_t victory = ws.post(SocialWorkspace::kVictory, 2025, "approved", "Green pride",
                                  std::nullopt, "2025-12-12 08:00:00");
  // The same day in another year: its words must not appear in the calendar of 2025.
  ws.post(SocialWorkspace::kVictory, 2024, "posted", "Last year's words");
  const int64_t late = ws.post(SocialWorkspace::kNewYear, 2024, "scheduled", "Old", "2024-12-31");
  // Scheduled with a time of day; it still counts as due today, since the date decides.
  const int64_t today =
      ws.post(SocialWorkspace::kChristmas, 2025, "scheduled", "Merry", "2025-12-16T18:00");
  // This post and the next one must stay out of the due list: one is scheduled for a later date,
  // the other is approved but has no time to go out, even though its day has long passed.
  ws.post(SocialWorkspace::kEkushey, 2026, "scheduled", "Not yet", "2026-02-21");
  ws.post(SocialWorkspace::kValentine, 2025, "approved", "Not scheduled", std::nullopt,
          "2025-02-01 10:00:00");
  // The id is fixed at 40 so that the expected image below can name it. The post stores just this
  // id, and the calendar fills in the kind, name and path from the asset's row.
  ws.db().execute(
      "INSERT INTO assets (id, kind, path, original_name) VALUES (40, 'design_render', "
      "'/w/generations/a.png', 'a.png')");
  ws.db().execute("UPDATE social_posts SET image_asset_id = 40 WHERE id = ?1", victory);

  Json calendar = ws.calendar().body;
  // The index is a place in the year and not an id. The two agree for victory by chance: eidfitr
  // has id 3 and stands at index 2.
  const Json& day = calendar["days"][9];
  // Ends the test if the order has shifted, because the checks below would then speak of another
  // day.
  ASSERT_EQ(day["key"], "victory");
  EXPECT_EQ(day["post"]["id"], victory);
  EXPECT_EQ(day["post"]["text"], "Green pride");
  EXPECT_EQ(day["post"]["seven_day_warning"], true);  // approved later than 2025-12-09
  EXPECT_EQ(day["post"]["image"], Json::parse(R"json({"id": 40, "kind": "design_render",
    "original_name": "a.png", "path": "/w/generations/a.png"})json"));
  EXPECT_EQ(calendar["days"][10]["post"]["due"], "due_today");

  // Due by their time to go out, then id, whatever their year.
  const Json& due = calendar["due_posts"];
  // Two of the six posts are due: the one left over from 2024 and the one for today.
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0]["id"], late);
  EXPECT_EQ(due[0]["due"], "overdue");
  EXPECT_EQ(due[0]["year"], 2024);
  // A due post may belong to a day or year that is not on show, so it brings its day's key and
  // name along.
  EXPECT_EQ(due[0]["day_key"], "newyear");
  EXPECT_EQ(due[0]["day_name"], "New Year");
  EXPECT_EQ(due[1]["id"], today);
  EXPECT_EQ(due[1].size(), 24u);  // the post view's 22 keys and the day's two
}

TEST_F(SocialCalendar, AddingACustomDay) {
  // The name and the prompt come with spaces around them, and the stored row and the audit entry
  // below show them trimmed.
  ApiReply reply = add_day({{"name", "  Showroom opening "},
                            {"date", "2026-03-20"},
                            {"prompt", "  Doors open at ten  "},
                            {"actor_id", SocialWorkspace::kMarketer}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  EXPECT_EQ(reply.body["day"]["id"], 13);
  EXPECT_EQ(reply.body["day"]["key"], "custom-13");
  EXPECT_EQ(reply.body["day"]["date_display"], "20 Mar 2026");
  EXPECT_EQ(reply.body["day"]["sort_key"], 320);
  EXPECT_EQ(reply.body["day"]["post"]["status"], "idea");
  // The post in the reply belongs to the year of the new day, not to the current year 2025.
  EXPECT_EQ(reply.body["day"]["post"]["year"], 2026);
  // The prompt is stored twice, as the day's prompt and as its idea seed. Month, day and note stay
  // NULL because custom_date holds the whole date; quote() makes that visible, as the shell prints
  // NULL and an empty text alike.
  EXPECT_EQ(
      ws.sqlite("SELECT id, key, name, quote(month), quote(day), quote(date_note), idea_seed, "
                "custom, custom_date, prompt FROM social_days WHERE id = 13"),
      "13|custom-13|Showroom opening|NULL|NULL|NULL|Doors open at ten|1|2026-03-20|Doors "
      "open at ten\n");
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = 'social.day.create'"),
            "3|{\"date\":\"2026-03-20\",\"day_id\":13,\"name\":\"Showroom opening\"}\n");

  // A prompt of nothing but white space is accepted as no prompt: the column becomes NULL while
  // the idea seed becomes an empty text, which the brackets in the query make visible.
  ASSERT_EQ(add_day({{"name", "Quiet day"}, {"date", "2026-04-01"}, {"prompt", " \t"}}).status,
            201);
  EXPECT_EQ(
      ws.sqlite("SELECT '[' || idea_seed || ']', quote(prompt) FROM social_days WHERE id = 14"),
      "[]|NULL\n");
}

TEST_F(SocialCalendar, RefusedCustomDaysWriteNothing) {
  struct Case {
    Json body;
    int status;
    std::string message;
  };
  // The refused value is quoted as it was sent, with its leading space too. Unlike the name, the
  // date is not trimmed, so " 2026-03-05" is refused although the date in it is real.
  const std::string real =
      "validation error: field 'date' must be a real ISO date (YYYY-MM-DD) — got '";
  // Dates that exist but fall outside the calendar get this message of their own: 1999-12-31 and
  // 2101-01-01 lie one day beyond either end.
  const std::string years =
      "validation error: field 'date' must lie in the calendar's years 2000–2100 — got '";
  const std::vector<Case> cases = {
      {Json::array(), 400, "request body must be a JSON object"},
      {{{"date", "2026-03-20"}}, 400, "missing or empty field: name"},
      {{{"name", " "}, {"date", "2026-03-20"}}, 400, "missing or empty field: name"},
      {{{"name", "Day"}}, 400, "missing or empty field: date"},
      {{{"name", "Day"}, {"date", "2026-02-30"}}, 400, real + "2026-02-30'"},
      {{{"name", "Day"}, {"date", "2026-3-5"}}, 400, real + "2026-3-5'"},
      {{{"name", "Day"}, {"date", " 2026-03-05"}}, 400, real + " 2026-03-05'"},
      {{{"name", "Day"}, {"date", "2026-03-05T10:00"}}, 400, real + "2026-03-05T10:00'"},
      {{{"name", "Day"}, {"date", "1999-12-31"}}, 400, years + "1999-12-31'"},
      {{{"name", "Day"}, {"date", "2101-01-01"}}, 400, years + "2101-01-01'"},
      {{{"name", "Day"}, {"date", "2026-03-20"}, {"actor_id", SocialWorkspace::kDesigner}},
       403,
       "forbidden: sara (Designer) cannot edit social posts — the core grants social edits to the "
       "CEO, the Project Manager and the Marketer"},
      {{{"name", "Day"}, {"date", "2026-03-20"}, {"actor_id", 99}}, 404, "user not found: id 99"},
  };
  // Taken once before the loop and compared once after it, so a write by any one of the cases
  // shows up.
  const std::string before = ws.written();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body.dump());
    ApiReply reply = add_day(c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.written(), before);
  // The edges of the calendar's years are days like any other.
  EXPECT_EQ(add_day({{"name", "First"}, {"date", "2000-01-01"}}).status, 201);
  EXPECT_EQ(add_day({{"name", "Last"}, {"date", "2100-12-31"}}).status, 201);
  // The first of January sorts ahead of all the built-in days. The id 13 also shows that the
  // refused attempts used up no ids.
  EXPECT_EQ(keys_of(ws.calendar("?year=2000").body)[0], "custom-13");
  // With twelve built-in days, index 12 is the place right after the last of them.
  EXPECT_EQ(keys_of(ws.calendar("?year=2100").body)[12], "custom-14");  // after newyear by id
}

TEST_F(SocialCalendar, AFailedKeyLeavesNoPlaceholderBehind) {
  // The real key is set by a second statement; make it fail once.
  ws.db().exec(
      "CREATE TRIGGER refuse_key BEFORE UPDATE OF key ON social_days WHEN NEW.name = 'Boom' "
      "BEGIN SELECT RAISE(ABORT, 'key refused'); END;");
  // The key contains the row's id, which is known only after the insert, so the day exists for a
  // moment without its real key. The insert and the update must therefore succeed or be undone
  // together.
  ApiReply failed = add_day({{"name", "Boom"}, {"date", "2026-05-01"}});
  // An abort raised by a trigger is answered as a conflict, with the trigger's own text in the
  // message.
  EXPECT_EQ(failed.status, 409);
  EXPECT_EQ(error_message(failed), "conflicts with existing data: key refused");
  // Looks for either mark of a half-made day: the custom flag or a key that was never set.
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM social_days WHERE custom = 1 OR key = ''"), "0\n");
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM audit_log"), "0\n");
  // The trigger is still there but fires only for the name 'Boom'. A second day that goes through
  // shows that the failure left the connection usable.
  ApiReply next = add_day({{"name", "Fine"}, {"date", "2026-05-02"}});
  ASSERT_EQ(next.status, 201) << next.body.dump();
  // The expected key is built from the id in the reply, so the check does not depend on which id
  // the new row gets after the undone insert.
  EXPECT_EQ(ws.sqlite("SELECT key FROM social_days WHERE custom = 1"),
            "custom-" + std::to_string(next.body["day"]["id"].get<int64_t>()) + "\n");
}

TEST_F(SocialCalendar, RemovingACustomDayWithItsPosts) {
  ASSERT_EQ(add_day({{"name", "Showroom opening"}, {"date", "2026-03-20"}}).status, 201);
  // Posts of two different years are attached to the day, so a removal that cleared only the day's
  // own year would leave one behind. The victory post is the control that has to survive.
  ws.post(13, 2026, "draft");
  ws.post(13, 2027, "idea", "");
  ws.post(SocialWorkspace::kVictory, 2026, "draft");
  ApiReply reply = remove_day(13, Json{{"actor_id", SocialWorkspace::kProjectManager}});
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  EXPECT_EQ(reply.body, (Json{{"deleted", 13}}));
  // The one row left is that of victory, whose id is 9.
  EXPECT_EQ(ws.sqlite("SELECT day_id, year FROM social_posts"), "9|2026\n");
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM social_days"), "12\n");
  // The audit entry keeps the name, since the day's row can no longer be looked up.
  EXPECT_EQ(ws.sqlite("SELECT user_id, detail FROM audit_log WHERE action = 'social.day.delete'"),
            "2|{\"day_id\":13,\"name\":\"Showroom opening\"}\n");
}

TEST_F(SocialCalendar, RefusedRemovalsChangeNothing) {
  // Day 13 has to exist, so that the designer is refused for the role and not because the day is
  // missing.
  ASSERT_EQ(add_day({{"name", "Showroom opening"}, {"date", "2026-03-20"}}).status, 201);
  ws.post(SocialWorkspace::kVictory, 2025, "draft");
  ws.post(13, 2026, "draft");
  struct Case {
    // A text and not a number, so that a malformed id such as "x1" can be put in the path.
    std::string id;
    std::optional<Json> body;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"9", std::nullopt, 409,
       "conflict: Victory Day is a built-in day of the year calendar — it cannot be removed"},
      {"99", std::nullopt, 404, "social day not found: id 99"},
      {"x1", std::nullopt, 400, "invalid id: x1"},
      {"13", Json{{"actor_id", SocialWorkspace::kDesigner}}, 403,
       "forbidden: sara (Designer) cannot edit social posts — the core grants social edits to the "
       "CEO, the Project Manager and the Marketer"},
  };
  // Taken after the setup, so it includes both posts; a refusal that had already cleared a day's
  // posts would show as a difference.
  const std::string before = ws.written();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ApiReply reply = ws.call("DELETE", "/api/v1/social/days/" + c.id, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.written(), before);
}

TEST_F(SocialCalendar, AFailedDayRemovalKeepsItsPosts) {
  ASSERT_EQ(add_day({{"name", "Showroom opening"}, {"date", "2026-03-20"}}).status, 201);
  ws.post(13, 2026, "draft");
  // The trigger stops the delete of the day itself, so if the posts are deleted first, that step
  // has to be rolled back with it.
  ws.db().exec(
      "CREATE TRIGGER refuse_delete BEFORE DELETE ON social_days "
      "BEGIN SELECT RAISE(ABORT, 'day kept'); END;");
  // Taken once the day and its post are in place, so the comparison at the end covers both.
  const std::string before = ws.written();
  ApiReply reply = remove_day(13);
  EXPECT_EQ(reply.status, 409);
  EXPECT_EQ(error_message(reply), "conflicts with existing data: day kept");
  EXPECT_EQ(ws.written(), before);  // the posts too: they go with their day or not at all
}

TEST_F(SocialCalendar, TheModuleSwitchStopsChangesNotReads) {
  // The switch is set straight in the table, so the test does not depend on the call that normally
  // changes it.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('social-media', 1)");
  ApiReply reply = add_day({{"name", "Day"}, {"date", "2026-03-20"}});
  EXPECT_EQ(reply.status, 403);
  EXPECT_EQ(error_code(reply), "module_switched_off");
  // Day 1 is built in and would otherwise be refused with 409, so the 403 shows that the switch is
  // checked before the day itself.
  EXPECT_EQ(remove_day(1).status, 403);
  EXPECT_EQ(ws.calendar().status, 200);
}

}  // namespace
}  // namespace loomaris
