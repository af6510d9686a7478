// Experiments: what an edit's keys do when absent, null or a value (of the
// right kind or not), the status words, the reference checks and the list.
#include <gtest/gtest.h>

#include "rnd_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::RndWorkspace;

// GoogleTest builds a new fixture for each test, so every test starts on its own workspace where
// the style and the first experiment both get id 1. The expected rows and messages spell that 1
// out.
class Experiments : public ::testing::Test {
 protected:
  RndWorkspace ws;
  // Declared after the workspace because its initialiser inserts into it; members are initialised
  // in the order they are declared.
  int64_t style = ws.style("PJ-01", RndWorkspace::kWinter, std::nullopt, std::nullopt, "Panjabi");

  // title|hypothesis|season_id|style_id|status|outcome, NULLs quoted.
  std::string stored() {
    // quote() prints SQL NULL as a bare NULL and text in single quotes, so a cleared field cannot
    // be mistaken for an empty string, which would show as ''. Title and status are printed plain.
    return ws.sqlite(
        "SELECT title, quote(hypothesis), quote(season_id), quote(style_id), status, "
        "quote(outcome) FROM rnd_experiments WHERE id = 1");
  }
};

TEST_F(Experiments, APatchKeepsClearsOrSetsEachKey) {
  // The create already shows the lenient side of the rules: the title is trimmed, a blank
  // hypothesis is stored as NULL, and a season_id sent as the string "1" is passed over instead of
  // being parsed or refused.
  ApiReply created = ws.call("POST", "/api/v1/rnd/experiments",
                             Json{{"title", "  Linen blend  "},
                                  {"hypothesis", "   "},
                                  {"season_id", "1"},
                                  {"style_id", style},
                                  {"actor_id", RndWorkspace::kMarketer}});
  ASSERT_EQ(created.status, 201) << created.body.dump();
  EXPECT_EQ(created.body["experiment"]["status"], "planned");
  EXPECT_EQ(stored(), "Linen blend|NULL|NULL|1|planned|NULL\n");

  struct Case {
    Json patch;
    const char* after;
  };
  // The patches land one after another on the same row, so each expected row carries on from the
  // one before and the order matters. Values of the wrong kind leave a field alone: hypothesis 7
  // keeps 'sells faster' and season_id 1.5 keeps 1. Null clears, and a blank text ends as NULL.
  // Status may go back from concluded to planned, and the outcome 'sold out' survives that.
  const Case cases[] = {
      {Json::object(), "Linen blend|NULL|NULL|1|planned|NULL"},
      {{{"hypothesis", " sells faster "}, {"season_id", 1}},
       "Linen blend|'sells faster'|1|1|planned|NULL"},
      {{{"hypothesis", 7}, {"season_id", 1.5}, {"style_id", "1"}, {"outcome", false}},
       "Linen blend|'sells faster'|1|1|planned|NULL"},
      {{{"status", "running"}, {"outcome", "  "}}, "Linen blend|'sells faster'|1|1|running|NULL"},
      {{{"outcome", " sold out "}, {"status", "concluded"}, {"title", " Linen mix "}},
       "Linen mix|'sells faster'|1|1|concluded|'sold out'"},
      {{{"status", "planned"}, {"hypothesis", nullptr}}, "Linen mix|NULL|1|1|planned|'sold out'"},
      {{{"season_id", nullptr}, {"style_id", nullptr}, {"outcome", nullptr}},
       "Linen mix|NULL|NULL|NULL|planned|NULL"},
      {{{"hypothesis", "  "}, {"style_id", style}}, "Linen mix|NULL|NULL|1|planned|NULL"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call("PUT", "/api/v1/rnd/experiments/1", c.patch);
    EXPECT_EQ(reply.status, 200) << c.patch.dump() << reply.body.dump();
    // The shell ends its row with a newline, which the expected strings leave out.
    EXPECT_EQ(stored(), std::string(c.after) + "\n") << c.patch.dump();
  }
  // The oldest entry belongs to the empty patch, so the status it records is the stored one, not
  // one taken from the request.
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'rnd.experiment_updated' "
                      "ORDER BY id LIMIT 1"),
            "{\"experiment_id\":1,\"status\":\"planned\"}\n");
  // One audit row for each accepted edit, including the empty patch and the one whose values were
  // all passed over.
  EXPECT_EQ(ws.count("SELECT count(*) FROM audit_log WHERE action = 'rnd.experiment_updated'"),
            static_cast<int64_t>(std::size(cases)));
}

TEST_F(Experiments, RefusalsWriteNothing) {
  // Experiment 1 must exist so that the PUT cases on it reach the checks of field, status,
  // reference and role instead of stopping at not found.
  ASSERT_EQ(ws.call("POST", "/api/v1/rnd/experiments",
                    Json{{"title", "Linen blend"}, {"style_id", style}})
                .status,
            201);
  const std::string before = ws.lab_rows();
  struct Case {
    const char* method;
    const char* path;
    Json body;
    int status;
    const char* message;
  };
  const char* denied =
      "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the CEO, "
      "the Project Manager and the Marketer";
  // Some cases break two rules to pin which check answers first: season 8 is reported ahead of
  // style 9, and a status that is no string gives 400 even to a Designer who would otherwise get
  // 403. A null title is refused, although null clears the optional fields. Status words must
  // match exactly: "Running" and " running" both fail, so they are neither trimmed nor case-folded
  // as a title's spaces are.
  const Case cases[] = {
      {"POST", "", Json::array(), 400, "request body must be a JSON object"},
      {"POST", "", Json{{"title", " "}}, 400, "missing or empty field: title"},
      {"POST", "", Json{{"title", "A"}, {"style_id", 9}}, 404, "style not found: id 9"},
      {"POST", "", Json{{"title", "A"}, {"style_id", 9}, {"season_id", 8}}, 404,
       "season not found: id 8"},
      {"POST", "", Json{{"title", "A"}, {"actor_id", RndWorkspace::kDesigner}}, 403, denied},
      {"PUT", "/x", Json::object(), 400, "invalid id: x"},
      {"PUT", "/1", Json{{"title", nullptr}}, 400, "field 'title' must be a string"},
      {"PUT", "/1", Json{{"status", 2}, {"actor_id", RndWorkspace::kDesigner}}, 400,
       "field 'status' must be a string"},
      {"PUT", "/1", Json{{"title", "  "}}, 400,
       "validation error: an experiment's title cannot be blank"},
      {"PUT", "/1", Json{{"status", "Running"}}, 400,
       "validation error: status must be one of: planned, running, concluded"},
      {"PUT", "/1", Json{{"status", " running"}}, 400,
       "validation error: status must be one of: planned, running, concluded"},
      {"PUT", "/1", Json{{"season_id", 77}}, 404, "season not found: id 77"},
      {"PUT", "/1", Json{{"status", "running"}, {"actor_id", RndWorkspace::kDesigner}}, 403,
       denied},
      {"PUT", "/2", Json::object(), 404, "rnd experiment not found: id 2"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call(c.method, std::string("/api/v1/rnd/experiments") + c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.message;
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.lab_rows(), before);

  // A stored style that is gone fails the edit unless the edit replaces it.
  ws.db().exec("PRAGMA foreign_keys = OFF; DELETE FROM styles; PRAGMA foreign_keys = ON;");
  // The empty patch keeps style 1, and the reference is looked up again even though the request
  // never mentioned it.
  EXPECT_EQ(error_message(ws.call("PUT", "/api/v1/rnd/experiments/1", Json::object())),
            "style not found: id 1");
  // Null takes the place of the lost style, which leaves no reference to look up, so the edit goes
  // through.
  EXPECT_EQ(ws.call("PUT", "/api/v1/rnd/experiments/1", Json{{"style_id", nullptr}}).status, 200);
}

TEST_F(Experiments, TheListNamesSeasonAndStyleNewestFirst) {
  ws.call("POST", "/api/v1/rnd/experiments", Json{{"title", "First"}, {"season_id", 2}});
  ws.call("POST", "/api/v1/rnd/experiments",
          Json{{"title", "Second"}, {"season_id", 1}, {"style_id", style}});
  // Enforcement is switched off for the one update because season 66 does not exist and the
  // foreign key would refuse it.
  ws.db().exec(
      "PRAGMA foreign_keys = OFF; UPDATE rnd_experiments SET season_id = 66 WHERE id = 1;"
      "PRAGMA foreign_keys = ON;");
  ApiReply list = ws.call("GET", "/api/v1/rnd/experiments");
  ASSERT_EQ(list.status, 200);
  ASSERT_EQ(list.body["experiments"].size(), 2u);
  EXPECT_EQ(list.body["experiments"][0]["title"], "Second");
  // Comparing the dumped text also proves that the object holds these keys and no others.
  EXPECT_EQ(list.body["experiments"][0]["season"].dump(), R"({"id":1,"name":"Eid 2027"})");
  EXPECT_EQ(list.body["experiments"][0]["style"].dump(),
            R"({"code":"PJ-01","id":1,"name":"Panjabi"})");
  // The stored id is still reported when its season cannot be found; just the looked-up object
  // turns null. The style is null for a plainer reason: this experiment was created without one.
  EXPECT_EQ(list.body["experiments"][1]["season_id"], 66);
  EXPECT_EQ(list.body["experiments"][1]["season"], nullptr);
  EXPECT_EQ(list.body["experiments"][1]["style"], nullptr);
}

}  // namespace
}  // namespace loomaris
