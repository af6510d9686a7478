// Size charts: defaults, checks, versions, and edits that change all or nothing.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "seasons/size_charts.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using testing::TestWorkspace;

TEST(SizeCharts, CreateStoresDefaultsAndChecksTheBody) {
  TestWorkspace ws;
  // Sends just a name and sizes, so unit, poms and ratios must come from the defaults: "in", an
  // empty list and an empty object.
  auto made =
      ws.call("POST", "/api/v1/size-charts", Json{{"name", "Panjabi"}, {"sizes", {"S", "M", "L"}}});
  ASSERT_EQ(made.status, 201) << json::to_compact(made.body);
  EXPECT_EQ(made.body["unit"], "in");
  EXPECT_EQ(made.body["poms"], Json::array());
  EXPECT_EQ(made.body["ratios"], Json::object());
  EXPECT_EQ(made.body["version"], 1);
  EXPECT_EQ(made.body["archived"], false);
  // Pins the number of members in a chart, so a change to the shape of the reply is noticed here.
  EXPECT_EQ(made.body.size(), 13u);
  // Looks at the columns themselves, because the reply could fill in defaults that were never
  // stored. Lists are kept as compact JSON text and archived as 0.
  auto row = ws.core().db.prepare(
      "SELECT unit, sizes_json, poms_json, ratios_json, version, archived FROM size_charts WHERE "
      "id = 1");
  // The getters read the current row, so step has to succeed first; ASSERT ends the test if there
  // is none.
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.get_text(0), "in");
  EXPECT_EQ(row.get_text(1), R"(["S","M","L"])");
  EXPECT_EQ(row.get_text(2), "[]");
  EXPECT_EQ(row.get_text(3), "{}");
  EXPECT_EQ(row.get_int64(4), 1);
  EXPECT_EQ(row.get_int64(5), 0);

  // Each body breaks one rule. A mixed list such as ["S", 1] is refused whole, and an empty list
  // gets another message than a list holding a blank label.
  struct Case {
    Json body;
    const char* message;
  } cases[] = {
      {Json{{"name", "  "}, {"sizes", {"S"}}}, "missing or empty field: name"},
      {Json{{"name", "x"}}, "missing field: sizes"},
      {Json{{"name", "x"}, {"sizes", "S"}}, "field 'sizes' must be an array of strings"},
      {Json{{"name", "x"}, {"sizes", {"S", 1}}}, "field 'sizes' must be an array of strings"},
      {Json{{"name", "x"}, {"sizes", Json::array()}},
       "validation error: a size chart needs at least one size label"},
      {Json{{"name", "x"}, {"sizes", {"S", "  "}}},
       "validation error: size labels must not be blank"},
      {Json("text"), "request body must be a JSON object"},
  };
  for (const auto& c : cases) {
    // The distance from the start of the array gives the index of the case, which a failure then
    // prints.
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto r = ws.call("POST", "/api/v1/size-charts", c.body);
    EXPECT_EQ(r.status, 400) << json::to_compact(c.body);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  // Repeated labels are kept as sent.
  auto twice = ws.call("POST", "/api/v1/size-charts", Json{{"name", "x"}, {"sizes", {" M", " M"}}});
  // The leading blank survives too, so labels are checked for being blank but not trimmed. The
  // extra parentheses keep the macro from splitting its arguments at the comma inside the braces.
  EXPECT_EQ(twice.body["sizes"], (Json{" M", " M"}));
}

TEST(SizeCharts, EveryEditRaisesTheVersion) {
  TestWorkspace ws;
  // Creates the category that category_id 1 below refers to.
  ws.call("POST", "/api/v1/categories", Json{{"name", "Men"}});
  auto made = ws.call("POST", "/api/v1/size-charts",
                      Json{{"name", "Kurta"},
                           {"sizes", {"S", "M"}},
                           {"category_id", 1},
                           {"guide_id", "g1"},
                           {"poms", {{{"code", "A"}}}},
                           {"ratios", {{"S", 1}, {"M", 2}}}});
  ASSERT_EQ(made.status, 201);
  EXPECT_EQ(made.body["category_id"], 1);

  // Even an edit that sends no field counts as one and takes the version from 1 to 2.
  auto v2 = ws.call("PUT", "/api/v1/size-charts/1", Json::object());
  EXPECT_EQ(v2.body["version"], 2);
  // Several fields change but the version goes up by one, from 2 to 3. The text "yes" is not taken
  // as true, so archived stays false.
  auto v3 = ws.call("PUT", "/api/v1/size-charts/1",
                    Json{{"unit", "cm"},
                         {"sizes", {"M", "L", "XL"}},
                         {"archived", "yes"},
                         {"guide_name", 5},
                         {"poms", nullptr}});
  ASSERT_EQ(v3.status, 200) << json::to_compact(v3.body);
  EXPECT_EQ(v3.body["version"], 3);
  EXPECT_EQ(v3.body["unit"], "cm");
  EXPECT_EQ(v3.body["sizes"], (Json{"M", "L", "XL"}));
  EXPECT_EQ(v3.body["archived"], false);
  EXPECT_EQ(v3.body["category_id"], 1);  // absent leaves it
  // An explicit null is stored as null. That differs from a create without poms, which gives an
  // empty list.
  EXPECT_TRUE(v3.body["poms"].is_null());
  EXPECT_EQ(v3.body["guide_id"], "g1");
  // Null clears the category, while the edit before left it alone by not naming it. A real true
  // does archive the chart.
  auto v4 =
      ws.call("PUT", "/api/v1/size-charts/1", Json{{"category_id", nullptr}, {"archived", true}});
  EXPECT_TRUE(v4.body["category_id"].is_null());
  EXPECT_EQ(v4.body["archived"], true);
  // The edit's reply must equal a fresh read, so it shows what was stored.
  EXPECT_EQ(ws.call("GET", "/api/v1/size-charts/1").body, v4.body);
}

TEST(SizeCharts, RefusedEditChangesNothing) {
  TestWorkspace ws;
  // This reply is kept as the reference that the chart is compared with after all the refused
  // edits.
  auto made = ws.call("POST", "/api/v1/size-charts", Json{{"name", "Saree"}, {"sizes", {"Free"}}});
  ASSERT_EQ(made.status, 201);
  // Most bodies pair a valid change with the bad one: the first sends a good name and unit beside
  // an empty list of sizes. Were fields written one by one, the good ones would remain.
  struct Case {
    Json body;
    const char* message;
  } cases[] = {
      {Json{{"name", "New"}, {"unit", "cm"}, {"sizes", Json::array()}},
       "validation error: a size chart needs at least one size label"},
      {Json{{"unit", "cm"}, {"sizes", {"S", ""}}},
       "validation error: size labels must not be blank"},
      {Json{{"name", " "}, {"unit", "cm"}}, "validation error: chart name is required"},
      {Json{{"name", 7}}, "field 'name' must be a string"},
      {Json{{"unit", "cm"}, {"sizes", {{"S"}}}}, "field 'sizes' must be an array of strings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    auto r = ws.call("PUT", "/api/v1/size-charts/1", c.body);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(testing::error_message(r), c.message);
  }
  // The whole chart is compared, version included, so a refused edit must not raise the version
  // either.
  EXPECT_EQ(ws.call("GET", "/api/v1/size-charts/1").body, made.body);

  EXPECT_EQ(testing::error_message(ws.call("PUT", "/api/v1/size-charts/9", Json::object())),
            "size chart not found: id 9");
  // Chart 9 does not exist, yet the complaint is about the name: the types in the body are checked
  // before the chart is looked up. The empty body above passes that check and so reaches the
  // lookup.
  EXPECT_EQ(testing::error_message(ws.call("PUT", "/api/v1/size-charts/9", Json{{"name", 1}})),
            "field 'name' must be a string");
  EXPECT_EQ(testing::error_message(ws.call("GET", "/api/v1/size-charts/9")),
            "size chart not found: id 9");
}

TEST(SizeCharts, ListFilters) {
  TestWorkspace ws;
  ws.call("POST", "/api/v1/categories", Json{{"name", "Men"}});
  // The first two charts have guides that differ only in case, "bd" and "BD", to test how the
  // guide filter compares.
  ws.call("POST", "/api/v1/size-charts",
          Json{{"name", "a"}, {"sizes", {"S"}}, {"category_id", 1}, {"guide_id", "bd"}});
  ws.call("POST", "/api/v1/size-charts", Json{{"name", "b"}, {"sizes", {"S"}}, {"guide_id", "BD"}});
  ws.call("POST", "/api/v1/size-charts", Json{{"name", "c"}, {"sizes", {"S"}}});
  // Archives chart "c", the third one created, which has neither a category nor a guide.
  ws.call("PUT", "/api/v1/size-charts/3", Json{{"archived", true}});
  // Joins the names of the listed charts into one string, so "ab" checks in one comparison which
  // charts are listed and in what order.
  auto names = [&](const std::string& query) {
    auto r = ws.call("GET", "/api/v1/size-charts" + query);
    EXPECT_EQ(r.status, 200) << query;
    std::string out;
    for (const auto& c : r.body["size_charts"]) out += c["name"].get<std::string>();
    return out;
  };
  // Archived charts are left out unless asked for.
  EXPECT_EQ(names(""), "ab");
  EXPECT_EQ(names("?include_archived=true"), "abc");
  EXPECT_EQ(names("?include_archived=1"), "abc");
  // The flag is matched by case: "True" does not count as "true", and the archived chart stays
  // hidden without an error.
  EXPECT_EQ(names("?include_archived=True"), "ab");
  EXPECT_EQ(names("?category=1"), "a");
  // The two filters apply together, and "+1" reads as 1. Chart "b" fits neither, having no
  // category and the guide "BD".
  EXPECT_EQ(names("?category=+1&guide=bd"), "a");
  EXPECT_EQ(names("?guide=BD"), "b");
  // An empty category is refused and not treated as a missing filter, and "1.0" does not pass for
  // the id 1.
  for (const char* bad : {"x", "", "1.0"}) {
    auto r = ws.call("GET", std::string("/api/v1/size-charts?category=") + bad);
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(testing::error_message(r), std::string("invalid category filter: \"") + bad + "\"");
  }
}

TEST(SizeCharts, ChangesAreGuarded) {
  TestWorkspace ws;
  // Adds two users with different roles, since the guard decides by the role of the user that
  // actor_id names.
  ws.core().db.exec(
      "INSERT INTO users (id, username, role, password_hash) VALUES "
      "(1, 'pm', 'Project Manager', 'x'), (2, 'dina', 'Designer', 'x')");
  auto made = ws.call("POST", "/api/v1/size-charts",
                      Json{{"name", "a"}, {"sizes", {"S"}}, {"actor_id", 1}});
  ASSERT_EQ(made.status, 201) << json::to_compact(made.body);
  // The text names the user and the role. The same message is expected from a create and from an
  // edit.
  const std::string denied =
      "forbidden: dina (Designer) cannot edit size charts — the size guide is kept by the CEO and "
      "the "
      "Project Manager; other roles can view it but not change it";
  auto create = ws.call("POST", "/api/v1/size-charts",
                        Json{{"name", "b"}, {"sizes", {"S"}}, {"actor_id", 2}});
  EXPECT_EQ(create.status, 403);
  EXPECT_EQ(testing::error_message(create), denied);
  auto edit = ws.call("PUT", "/api/v1/size-charts/1", Json{{"name", "c"}, {"actor_id", 2}});
  EXPECT_EQ(edit.status, 403);
  EXPECT_EQ(testing::error_message(edit), denied);
  // An actor id that belongs to no user is answered with 404, although the chart itself exists.
  EXPECT_EQ(ws.call("PUT", "/api/v1/size-charts/1", Json{{"actor_id", 77}}).status, 404);
  EXPECT_EQ(ws.call("GET", "/api/v1/size-charts/1").body,
            made.body);  // nothing written, no version raise
  EXPECT_EQ(ws.call("PUT", "/api/v1/size-charts/1", Json{{"actor_id", "2"}}).body["version"], 2);
}

TEST(SizeCharts, StoredTextThatDoesNotReadIsLenient) {
  TestWorkspace ws;
  // The row is inserted directly because the create route checks sizes and would refuse this list.
  // Columns not named here take the table's defaults.
  ws.core().db.exec(
      "INSERT INTO size_charts (name, sizes_json, poms_json, ratios_json, updated_at) "
      "VALUES ('odd', '[\"S\", 2]', 'nope', '{', '')");
  auto chart = seasons::get_size_chart(ws.core().db, 1);
  // The sizes text is valid JSON, but one entry is a number. The whole list then reads as empty;
  // the good label "S" is not kept by itself.
  EXPECT_TRUE(chart.sizes.empty());
  // Text that does not parse reads as null for poms and ratios and does not make the read fail.
  EXPECT_TRUE(chart.poms.is_null());
  EXPECT_TRUE(chart.ratios.is_null());
  // For an unknown id this function returns an empty result, so a caller has to test it before
  // use.
  EXPECT_FALSE(seasons::query_size_chart(ws.core().db, 2));
}

// A chart's unit is one the screens offer, "in" or "cm", in any case and with
// any white space around it, kept lower case and trimmed; a blank one (like none) gives a new chart
// the default and leaves an edited chart's unit as it was. Anything else is refused naming `unit`,
// on a create and on an edit, and changes nothing.
TEST(SizeCharts, TheUnitIsInchesOrCentimetres) {
  TestWorkspace ws;
  auto& db = ws.core().db;
  // A named null pointer, so that the table below says "refused" where no unit is stored.
  const char* const refused = nullptr;
  // The two results differ just for a blank or null unit: a create then takes the default "in",
  // while the edited chart keeps its "cm". The no-break space after "IN" is trimmed like other
  // white space, but full-width letters are not read as "cm".
  const struct {
    Json unit;  // null: the member is left out
    const char* created;
    const char* edited;  // the unit after an edit of a cm chart
  } cases[] = {
      {"in", "in", "in"},
      {"cm", "cm", "cm"},
      {"CM", "cm", "cm"},
      {"In", "in", "in"},
      {"iN", "in", "in"},
      {nullptr, "in", "cm"},
      {"", "in", "cm"},
      {"  ", "in", "cm"},
      {"mm", refused, refused},
      {"inches", refused, refused},
      {" cm", "cm", "cm"},
      {" Cm ", "cm", "cm"},
      {"\tIN\u00a0", "in", "in"},
      {"c m", refused, refused},
      {"\uff43\uff4d", refused, refused},  // full-width "cm"
      {5, refused, refused},
      {true, refused, refused},
      {Json::array({"cm"}), refused, refused},
  };
  const std::string message = "field 'unit' must be \"in\" or \"cm\"";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit.dump());
    Json create = {{"name", "Chart"}, {"sizes", {"S", "M"}}};
    // On the create, null means the member is left out altogether.
    if (!c.unit.is_null()) create["unit"] = c.unit;
    // Counted anew in each round, because every round adds at least the chart that is edited
    // below.
    const int64_t before = db.query_int64("SELECT count(*) FROM size_charts");
    ApiReply made = ws.call("POST", "/api/v1/size-charts", create);
    if (c.created) {
      ASSERT_EQ(made.status, 201) << made.body.dump();
      EXPECT_EQ(made.body["unit"], c.created);
    } else {
      EXPECT_EQ(made.status, 400);
      EXPECT_EQ(testing::error_message(made), message);
      EXPECT_EQ(db.query_int64("SELECT count(*) FROM size_charts"), before);
    }

    // Each case edits a chart of its own, so it starts from unit "cm" and version 1 whatever the
    // earlier cases did.
    ApiReply chart = ws.call("POST", "/api/v1/size-charts",
                             Json{{"name", "Edited"}, {"sizes", {"S"}}, {"unit", "cm"}});
    ASSERT_EQ(chart.status, 201);
    const int64_t id = chart.body["id"].get<int64_t>();
    // Here a null unit is sent as an explicit null, which must leave the unit alone in the same
    // way as a blank text. The name changes too, to show whether a refused edit wrote part of its
    // fields.
    Json edit = {{"name", "Edited again"}, {"unit", c.unit}};
    ApiReply edited = ws.call("PUT", "/api/v1/size-charts/" + std::to_string(id), edit);
    // Joins three columns into one text. For "In" it must read "in/Edited again/2"; for the
    // refused "mm" it stays "cm/Edited/1".
    const auto stored = db.query_opt_text(
        "SELECT unit || '/' || name || '/' || version FROM size_charts WHERE id = ?1", id);
    if (c.edited) {
      ASSERT_EQ(edited.status, 200) << edited.body.dump();
      EXPECT_EQ(stored, std::string(c.edited) + "/Edited again/2");
    } else {
      EXPECT_EQ(edited.status, 400);
      EXPECT_EQ(testing::error_message(edited), message);
      EXPECT_EQ(stored, "cm/Edited/1");
    }
  }
}

// A chart stored before the unit rule in another unit opens in the editor
// with that unit, and the editor sends it back with every save: taken, the
// stored unit kept as it is. Moving it to an offered unit is taken too; any
// other unit is still refused and changes nothing.
TEST(SizeCharts, AnEditKeepsAUnitStoredBeforeTheRule) {
  TestWorkspace ws;
  auto& db = ws.core().db;
  const char* const refused = nullptr;
  // " Inches " matches the stored "inches" once trimmed and lowered, and the stored spelling
  // stays. "MM" sent for a stored "MM" likewise stays in upper case. "inches" for a stored "mm" is
  // refused, so being an old unit is not enough: it must be this chart's own.
  const struct {
    const char* stored;
    Json sent;
    const char* after;  // the unit stored after the edit
  } cases[] = {
      {"mm", "mm", "mm"},
      {"inches", "inches", "inches"},
      {"inches", " Inches ", "inches"},
      {"MM", "MM", "MM"},
      {"mm", "cm", "cm"},
      {"inches", "in", "in"},
      {"mm", nullptr, "mm"},
      {"mm", "inches", refused},
      {"inches", "mm", refused},
      {"in", "mm", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " <- " + c.sent.dump());
    // Inserted directly since the create route refuses units such as "mm". The version starts at
    // 3, so an accepted edit must give 4.
    db.execute(
        "INSERT INTO size_charts (name, unit, sizes_json, poms_json, ratios_json, version, "
        "updated_at) VALUES ('Old chart', ?1, '[\"S\",\"M\"]', '[]', '{}', 3, "
        "datetime('now'))",
        std::string(c.stored));
    // Has to be read before another insert on this connection, which would replace the value.
    const int64_t id = db.last_insert_rowid();
    ApiReply opened = ws.call("GET", "/api/v1/size-charts/" + std::to_string(id));
    // Reading does not convert the old unit; the chart shows it as stored.
    EXPECT_EQ(opened.body["unit"], c.stored);
    Json edit = {{"name", "Saved"}, {"sizes", {"S", "M", "L"}}};
    // Null stands for an edit that does not name the unit at all, which must pass even though the
    // stored unit is not one of the offered two.
    if (!c.sent.is_null()) edit["unit"] = c.sent;
    ApiReply edited = ws.call("PUT", "/api/v1/size-charts/" + std::to_string(id), edit);
    // Sizes and name are joined in as well, so a refused unit shows that the other valid fields of
    // the same body were held back: "mm/Old chart/3" with the two old sizes.
    const auto stored = db.query_opt_text(
        "SELECT unit || '/' || name || '/' || version || '/' || sizes_json FROM size_charts "
        "WHERE id = ?1",
        id);
    if (c.after) {
      ASSERT_EQ(edited.status, 200) << edited.body.dump();
      EXPECT_EQ(edited.body["unit"], c.after);
      EXPECT_EQ(stored, std::string(c.after) + "/Saved/4/[\"S\",\"M\",\"L\"]");
    } else {
      EXPECT_EQ(edited.status, 400);
      EXPECT_EQ(testing::error_message(edited), "field 'unit' must be \"in\" or \"cm\"");
      EXPECT_EQ(stored, std::string(c.stored) + "/Old chart/3/[\"S\",\"M\"]");
    }
  }
}

}  // namespace
}  // namespace loomaris
