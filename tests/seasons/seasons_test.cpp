// Seasons, styles and the season close through the router.
#include <gtest/gtest.h>

#include "db/record_table.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "seasons/styles.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

// Returns the new season's id for later calls and uses a plain valid body when the caller gives
// none. A refused create is recorded as a test failure here, with the reply printed.
int64_t make_season(TestWorkspace& ws, Json body = Json{{"name", "Eid 2027"}}) {
  auto reply = ws.call("POST", "/api/v1/seasons", body);
  // EXPECT and not ASSERT: a failing ASSERT leaves with a bare return, which does not compile in a
  // function that returns a value.
  EXPECT_EQ(reply.status, 201) << json::to_compact(reply.body);
  return reply.body["id"].get<int64_t>();
}

TEST(Seasons, CreateDefaultsAndListing) {
  TestWorkspace ws;
  // The kind is sent as a number to show that a value of the wrong type falls back to the default
  // "custom" instead of being refused.
  auto reply = ws.call("POST", "/api/v1/seasons",
                       Json{{"name", " Winter "}, {"kind", 5}, {"showroom_date", "2027-11-02"}});
  ASSERT_EQ(reply.status, 201);
  // The blanks around the name are kept as sent. White space matters to the check for an empty
  // name further down, not to what is stored.
  EXPECT_EQ(reply.body["name"], " Winter ");
  EXPECT_EQ(reply.body["kind"], "custom");
  EXPECT_EQ(reply.body["showroom_date"], "2027-11-02");
  EXPECT_EQ(reply.body["status"], "active");
  EXPECT_TRUE(reply.body["unit_target"].is_null());
  // Pins the number of members in the reply, so a field added to or dropped from a season shows up
  // here even if no other line names it.
  EXPECT_EQ(reply.body.size(), 9u);

  EXPECT_EQ(ws.call("POST", "/api/v1/seasons", Json{{"kind", "Eid"}}).status, 400);
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/seasons", Json{{"name", "  "}})),
            "missing or empty field: name");
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/seasons", Json::array())),
            "request body must be a JSON object");
  make_season(ws, Json{{"name", "SS"}, {"kind", "SS"}});
  auto list = ws.call("GET", "/api/v1/seasons");
  // Two seasons, though five creates were sent: the three refused ones left no row. ASSERT stops
  // the test here because the next line reads index 1.
  ASSERT_EQ(list.body["seasons"].size(), 2u);
  EXPECT_EQ(list.body["seasons"][1]["kind"], "SS");
}

// A showroom date that is no real ISO date is refused alike by a new season
// and an edit, and neither writes anything; a real one is stored by both.
TEST(Seasons, CreateAndEditTakeTheSameShowroomDates) {
  TestWorkspace ws;
  // The season starts with a real date, so a refused edit that cleared or replaced it would change
  // the stored row.
  const int64_t id = make_season(ws, Json{{"name", "Eid 2027"}, {"showroom_date", "2027-03-10"}});
  const std::string path = "/api/v1/seasons/" + std::to_string(id);
  const struct {
    Json sent;
    bool refused;
    const char* stored;  // the date stored by either route (none: NULL)
  } cases[] = {
      {"not-a-date", true, nullptr},       {"", true, nullptr},
      {"2027-3-1", true, nullptr},         {"2027-02-30", true, nullptr},
      {"2027-03-01T10:00", true, nullptr}, {" 2027-03-01", true, nullptr},
      {"2028-02-29", false, "2028-02-29"}, {nullptr, false, nullptr},
  };
  // The refused values come close to a real date in different ways: missing zeros, a 30 February,
  // a time after the date, a leading blank. 2028 is a leap year, so its 29 February is accepted.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent.dump());
    // The whole table is kept as text, so one comparison catches both a row added by the create
    // and a row altered by the edit. It is taken anew for each case because accepted cases change
    // the table.
    const std::string rows_before =
        testing::workspace_sqlite(ws.dir(), "SELECT * FROM seasons ORDER BY id");
    const Json body = {{"name", "Winter 2027"}, {"showroom_date", c.sent}};
    const ApiReply created = ws.call("POST", "/api/v1/seasons", body);
    // Both requests go out before anything is checked, which lets a single look at the table cover
    // the two routes.
    const ApiReply edited = ws.call("PUT", path, Json{{"showroom_date", c.sent}});
    if (c.refused) {
      // The message quotes the value exactly as sent, blanks included. Reading it as a string
      // works because the refused cases all send text.
      const std::string message =
          "validation error: showroom_date must be an ISO date (YYYY-MM-DD), got \"" +
          c.sent.get<std::string>() + "\"";
      for (const ApiReply* reply : {&created, &edited}) {
        EXPECT_EQ(reply->status, 400);
        EXPECT_EQ(testing::error_message(*reply), message);
      }
      EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT * FROM seasons ORDER BY id"),
                rows_before);
      continue;
    }
    // ASSERT is needed since the checks below read the new id from the reply, which a refused
    // create would not carry.
    ASSERT_EQ(created.status, 201) << json::to_compact(created.body);
    ASSERT_EQ(edited.status, 200) << json::to_compact(edited.body);
    // The null pointer has to be turned into a JSON null by hand, because building a JSON string
    // from a null char pointer is undefined.
    const Json date = c.stored ? Json(c.stored) : Json(nullptr);
    EXPECT_EQ(created.body["showroom_date"], date);
    EXPECT_EQ(edited.body["showroom_date"], date);
    // quote() keeps SQL NULL apart from text: a missing date prints as NULL and a stored one as
    // '2028-02-29' with its quotes. Both rows must hold the same value, so the order in which they
    // come back does not matter.
    EXPECT_EQ(testing::workspace_sqlite(
                  ws.dir(), "SELECT quote(showroom_date) FROM seasons WHERE id IN (" +
                                std::to_string(id) + ", " +
                                std::to_string(created.body["id"].get<int64_t>()) + ")"),
              c.stored ? "'" + std::string(c.stored) + "'\n'" + c.stored + "'\n"
                       : std::string("NULL\nNULL\n"));
  }
}

TEST(Seasons, EditValidatesEveryFieldBeforeWritingAny) {
  TestWorkspace ws;
  int64_t id = make_season(ws);
  std::string path = "/api/v1/seasons/" + std::to_string(id);

  // Both values sit on an edge: a leap day that exists, and 0, the lowest unit_target accepted.
  auto ok =
      ws.call("PUT", path,
              Json{{"showroom_date", "2028-02-29"}, {"target_market", "BD"}, {"unit_target", 0}});
  ASSERT_EQ(ok.status, 200) << json::to_compact(ok.body);
  EXPECT_EQ(ok.body["showroom_date"], "2028-02-29");
  EXPECT_EQ(ok.body["unit_target"], 0);

  // A refused unit_target keeps the date and the market of the same body unwritten.
  auto refused =
      ws.call("PUT", path,
              Json{{"showroom_date", "2027-03-01"}, {"target_market", "IN"}, {"unit_target", -1}});
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(testing::error_message(refused),
            "validation error: unit_target must be 0 or more, got -1");
  // Reads the season back through the list, since a refused reply carries no season to look at.
  auto after = ws.call("GET", "/api/v1/seasons").body["seasons"][0];
  EXPECT_EQ(after["showroom_date"], "2028-02-29");
  EXPECT_EQ(after["target_market"], "BD");

  // "+027-03-01" has the ten characters and the dashes of a real date, so it shows that the length
  // alone is not enough. The valid market "XX" goes along each time to reveal a partial write.
  for (const char* bad : {"", "2027-3-1", "2027-02-30", "2027-03-01T10:00", "+027-03-01"}) {
    auto r = ws.call("PUT", path, Json{{"showroom_date", bad}, {"target_market", "XX"}});
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_EQ(testing::error_message(r),
              std::string("validation error: showroom_date must be an ISO date "
                          "(YYYY-MM-DD), got \"") +
                  bad + "\"");
  }
  EXPECT_EQ(ws.call("GET", "/api/v1/seasons").body["seasons"][0]["target_market"], "BD");

  // Other types clear; an empty body changes nothing.
  auto cleared = ws.call("PUT", path, Json{{"showroom_date", nullptr}, {"unit_target", 1.5}});
  EXPECT_TRUE(cleared.body["showroom_date"].is_null());
  EXPECT_TRUE(cleared.body["unit_target"].is_null());
  // A number sent as text is not converted: "100" gives null and not 100.
  EXPECT_EQ(ws.call("PUT", path, Json{{"unit_target", "100"}}).body["unit_target"], nullptr);
  EXPECT_EQ(ws.call("PUT", path, Json::object()).body["target_market"], "BD");

  // An empty body changes nothing, yet the season must still exist, and an id that does not parse
  // gets a different message from one that is merely unknown.
  EXPECT_EQ(testing::error_message(ws.call("PUT", "/api/v1/seasons/999", Json::object())),
            "season not found: id 999");
  EXPECT_EQ(testing::error_message(ws.call("PUT", "/api/v1/seasons/x1", Json::object())),
            "invalid id: x1");
}

TEST(Styles, CreateReadListAndConflicts) {
  TestWorkspace ws;
  // Two seasons are needed because a style code has to be unique within its season, not across
  // seasons.
  int64_t a = make_season(ws);
  int64_t b = make_season(ws, Json{{"name", "Winter"}});
  // The price is sent as an integer and the category as text, to see how each is converted.
  auto made = ws.call("POST", "/api/v1/styles",
                      Json{{"season_id", a},
                           {"code", "FX-1"},
                           {"name", "Panjabi"},
                           {"target_price", 100},
                           {"category_id", "3"},
                           {"lead_days", 30}});
  ASSERT_EQ(made.status, 201) << json::to_compact(made.body);
  // The written text is compared because a JSON comparison treats 100 and 100.0 as equal and would
  // miss the change to a floating-point price.
  EXPECT_EQ(json::to_compact(made.body["target_price"]), "100.0");
  // The text "3" is not read as an id; the category is left null and the create still succeeds.
  EXPECT_TRUE(made.body["category_id"].is_null());
  EXPECT_EQ(made.body["status"], "draft");
  EXPECT_EQ(made.body.size(), 10u);

  auto dup =
      ws.call("POST", "/api/v1/styles", Json{{"season_id", a}, {"code", "FX-1"}, {"name", "x"}});
  EXPECT_EQ(dup.status, 409);
  // The reply carries SQLite's own constraint text, so renaming the table or either column changes
  // this message.
  EXPECT_EQ(testing::error_message(dup),
            "conflicts with existing data: UNIQUE constraint failed: styles.season_id, "
            "styles.code");
  EXPECT_EQ(
      ws.call("POST", "/api/v1/styles", Json{{"season_id", b}, {"code", "FX-1"}, {"name", "x"}})
          .status,
      201);
  // A season that does not exist is answered with 409, like the duplicate code above, and not with
  // 404.
  EXPECT_EQ(ws.call("POST", "/api/v1/styles", Json{{"season_id", 77}, {"code", "Q"}, {"name", "x"}})
                .status,
            409);
  EXPECT_EQ(testing::error_message(ws.call("POST", "/api/v1/styles", Json{{"code", "Q"}})),
            "missing or non-integer field: season_id");

  // A case with a message expects that error and leaves count unused; a case with a null message
  // expects a list of count styles.
  struct Query {
    const char* path;
    int status;
    const char* message;  // or the number of styles listed
    size_t count;
  } queries[] = {
      {"/api/v1/styles", 400, "query parameter 'season' is required", 0},
      {"/api/v1/styles?season=abc", 400, "query parameter 'season' must be an id", 0},
      {"/api/v1/styles?season=", 400, "query parameter 'season' must be an id", 0},
      {"/api/v1/styles?season=-", 400, "query parameter 'season' must be an id", 0},
      {"/api/v1/styles?season=+1", 200, nullptr, 1},
      {"/api/v1/styles?season=555", 200, nullptr, 0},
  };
  // "+1" is read as 1, the id of the first season in a new workspace, which holds one style. The
  // unknown season 555 gives an empty list, while text that is no id is refused.
  for (const auto& q : queries) {
    auto r = ws.call("GET", q.path);
    EXPECT_EQ(r.status, q.status) << q.path;
    if (q.message) {
      EXPECT_EQ(testing::error_message(r), q.message);
    } else {
      EXPECT_EQ(r.body["styles"].size(), q.count) << q.path;
    }
  }
  // The single read must return the same members and values as the create did, so both routes have
  // to show a style alike.
  auto one = ws.call("GET", "/api/v1/styles/" + std::to_string(made.body["id"].get<int64_t>()));
  EXPECT_EQ(one.body, made.body);
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/styles/404")),
            "style not found: id 404");
}

TEST(Styles, ATargetPriceThatIsNoNumberIsRefused) {
  TestWorkspace ws;
  int64_t season = make_season(ws);
  // "1250" looks like a number but is text, and it is refused. This is stricter than category_id,
  // where text quietly becomes null.
  const struct {
    const char* name;
    Json price;
  } refused[] = {
      {"a text", "1250"},
      {"a flag", true},
      {"an object", Json{{"amount", 1250}}},
      {"a list", Json::array({1250})},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto reply = ws.call(
        "POST", "/api/v1/styles",
        Json{
            {"season_id", season}, {"code", "TP-1"}, {"name", "Kurta"}, {"target_price", c.price}});
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(testing::error_message(reply), "non-number field: target_price");
  }
  // Checked once after the loop: a row stored by any of the refused cases would make the count
  // differ from 0.
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "SELECT count(*) FROM styles"), "0\n");
  // An explicit null is accepted and stays null; the integer 1250 comes back as "1250.0", the same
  // floating-point form as 1250.5.
  const struct {
    Json price;
    const char* stored;
  } read[] = {{nullptr, "null"}, {1250, "1250.0"}, {1250.5, "1250.5"}};
  // The counter gives the codes TP-1, TP-2 and TP-3, since a repeated code within one season would
  // be refused with a conflict.
  int n = 0;
  for (const auto& c : read) {
    auto made = ws.call("POST", "/api/v1/styles",
                        Json{{"season_id", season},
                             {"code", "TP-" + std::to_string(++n)},
                             {"name", "Kurta"},
                             {"target_price", c.price}});
    ASSERT_EQ(made.status, 201) << json::to_compact(made.body);
    EXPECT_EQ(json::to_compact(made.body["target_price"]), c.stored);
  }
}

TEST(Styles, TargetPriceWriterChecksTheStyle) {
  TestWorkspace ws;
  int64_t season = make_season(ws);
  auto& db = ws.core().db;
  // Calls the functions directly, without the router, so errors arrive as exceptions and not as
  // replies.
  int64_t id = seasons::insert_style(db, seasons::NewStyle{season, "C-1", "Kurta"});
  seasons::set_style_target_price(db, id, 1250.5);
  // 1250.5 has an exact binary form, so comparing for equality is sound here.
  EXPECT_EQ(seasons::get_style(db, id)->target_price, 1250.5);
  // Written as try and catch because the message is checked as well as the type; FAIL covers the
  // case where nothing is thrown.
  try {
    seasons::set_style_target_price(db, 999, 1.0);
    FAIL() << "no error";
  } catch (const CoreError& e) {
    EXPECT_EQ(e.display(), "style not found: id 999");
  }
}

TEST(SeasonClose, WritesTheCompactSnapshotAndArchives) {
  TestWorkspace ws;
  int64_t season = make_season(ws, Json{{"name", "Eid 2027"}, {"kind", "Eid"}});
  auto& db = ws.core().db;
  // "B-2" goes in before "A-1", so the expected snapshot, which lists B-2 first, shows that styles
  // are not sorted by code.
  int64_t s1 =
      seasons::insert_style(db, seasons::NewStyle{season, "B-2", "Saree", std::nullopt, 99.0});
  int64_t s2 = seasons::insert_style(db, seasons::NewStyle{season, "A-1", "Kurta"});
  // The stored pack has spaces, unsorted keys and the number 2.50, and locked is 3. The snapshot
  // must show {"a":2.5,"z":1} and true, so it is written anew from parsed values and not copied.
  db.execute(
      "INSERT INTO tech_packs (style_id, source, status, size_set_json, pack_json, locked) "
      "VALUES (?1, 'human', 'Draft', '[\"S\", \"M\"]', '{\"z\": 1, \"a\": 2.50}', 3)",
      s1);
  // Neither JSON column of this row parses. Both become null in the snapshot, and the close still
  // succeeds.
  db.execute(
      "INSERT INTO tech_packs (style_id, source, status, size_set_json, pack_json, locked) "
      "VALUES (?1, 'ai', 'PP Approved', 'not json', '{', 0)",
      s1);

  auto closed = ws.call("POST", "/api/v1/seasons/" + std::to_string(season) + "/close",
                        Json{{"ignored", true}});
  ASSERT_EQ(closed.status, 200) << json::to_compact(closed.body);
  EXPECT_EQ(closed.body["status"], "archived");
  std::string text = closed.body["snapshot_json"].get<std::string>();
  // The closing time comes from the clock, so it is cut out of the reply: 13 is the length of the
  // key with its quotes and colon, 19 that of the time. As the expected text closes the quote
  // right after it, a time of any other length fails.
  std::string closed_at = text.substr(text.find("\"closed_at\":\"") + 13, 19);

  // The style is read again and written by its own writer, so a new style field needs no change to
  // the expected text below.
  auto style_json = [&](int64_t id) {
    return json::to_compact(seasons::style_to_json(*seasons::get_style(db, id)));
  };
  // The members stand in alphabetical order without spaces, and the tech pack ids 1 and 2 rely on
  // the table being empty at the start.
  std::string expected =
      "{\"closed_at\":\"" + closed_at + "\",\"season\":{\"id\":" + std::to_string(season) +
      ",\"kind\":\"Eid\",\"name\":\"Eid 2027\",\"showroom_date\":null,\"target_market\":null,"
      "\"unit_target\":null},\"styles\":["
      "{\"style\":" +
      style_json(s1) +
      ",\"tech_packs\":[{\"id\":1,\"locked\":true,\"pack\":{\"a\":2.5,\"z\":1},\"size_set\":[\"S\","
      "\"M\"],"
      "\"source\":\"human\",\"status\":\"Draft\"},"
      "{\"id\":2,\"locked\":false,\"pack\":null,\"size_set\":null,\"source\":\"ai\",\"status\":"
      "\"PP Approved\"}]},"
      "{\"style\":" +
      style_json(s2) + ",\"tech_packs\":[]}]}";
  EXPECT_EQ(text, expected);
  // The stored column must hold the same bytes as the reply, so the snapshot is kept as text and
  // not rebuilt when read.
  EXPECT_EQ(db.query_opt_text("SELECT snapshot_json FROM seasons WHERE id = ?1", season), expected);

  // The season stays open to edits and new styles, which leave the snapshot alone;
  // closing again replaces it.
  std::string path = "/api/v1/seasons/" + std::to_string(season);
  // The edit stores unit_target 10, yet the snapshot in the reply still says null.
  EXPECT_EQ(ws.call("PUT", path, Json{{"unit_target", 10}}).body["snapshot_json"], expected);
  EXPECT_EQ(
      ws.call("POST", "/api/v1/styles", Json{{"season_id", season}, {"code", "N"}, {"name", "n"}})
          .status,
      201);
  auto again = ws.call("POST", path + "/close");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["status"], "archived");
  // unit_target is the last member of the season object, so the closing brace makes sure the value
  // is exactly 10. Finding it proves that the second close took a new snapshot.
  EXPECT_NE(again.body["snapshot_json"].get<std::string>().find("\"unit_target\":10}"),
            std::string::npos);

  auto empty = make_season(ws, Json{{"name", "Empty"}});
  auto e = ws.call("POST", "/api/v1/seasons/" + std::to_string(empty) + "/close");
  // A season without styles gets an empty list in its snapshot, not a null or a missing member.
  EXPECT_NE(e.body["snapshot_json"].get<std::string>().find(",\"styles\":[]}"), std::string::npos);

  auto missing = ws.call("POST", "/api/v1/seasons/999/close");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(testing::error_message(missing), "season not found: id 999");
}

// The list writes each row straight from its columns: the same bytes the
// style's record writer gives, for rows with every optional set and none,
// text that needs escapes, and a row whose bytes are no UTF-8, which the
// record reader refuses too. The rows come in id order from the season's
// index, with no sort of their own.
TEST(Styles, ListRowsAreTheRecordsAsTheirWriterWritesThem) {
  TestWorkspace ws;
  auto& db = ws.core().db;
  // Row 7 is inserted before row 3 to test the order, and row 5 belongs to another season and must
  // not appear. Row 3 carries a quote, a tab, a backslash and Bengali text for the escapes.
  db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid'), (2, 'Puja'); INSERT INTO styles (id, "
      "season_id, code, name, category_id, target_price, moq_per_colour, lead_days) VALUES (7, "
      "1, 'B-2', 'Bare', NULL, NULL, NULL, NULL), (3, 1, 'Q\"1', 'Tab\tand \\ slash — পাঞ্জাবি', "
      "NULL, 1200.5, 300, 45), (5, 2, 'O-1', 'Other season', NULL, 99, 1, 2)");
  // Takes the body as text, so member order, spacing and escapes count as well as the values.
  const std::string listed = json::body_text(ws.call("GET", "/api/v1/styles?season=1"));
  std::string expected = "{\"styles\":[";
  // The ids are walked in the order the list must have, with a comma before every row but the
  // first.
  for (int64_t id : {3, 7}) {
    if (id != 3) expected += ",";
    expected += json::to_compact(seasons::style_to_json(*seasons::get_style(db, id)));
  }
  EXPECT_EQ(listed, expected + "]}");

  // SQLite's query plan mentions a TEMP B-TREE when it has to sort the rows itself. Its absence
  // means the rows already arrive in id order.
  EXPECT_EQ(testing::workspace_sqlite(ws.dir(), "EXPLAIN QUERY PLAN " +
                                                    db::select_from<seasons::StyleTable>() +
                                                    " WHERE season_id = 1 ORDER BY id")
                .find("TEMP B-TREE"),
            std::string::npos);

  // The bytes are "AB" followed by FF, a byte that never occurs in UTF-8, and the cast stores them
  // as text unchanged. One such row fails the whole list with 500 and is not skipped.
  db.exec("UPDATE styles SET name = CAST(X'4142FF' AS TEXT) WHERE id = 7");
  EXPECT_EQ(ws.call("GET", "/api/v1/styles?season=1").status, 500);
  EXPECT_THROW(seasons::get_style(db, 7), CoreError);
}

}  // namespace
}  // namespace loomaris
