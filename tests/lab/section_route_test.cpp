// The section save route: the order of its steps (id, edit guard, section
// key, decoder, writer) and the refusals of the decoders, worded whole.
#include <gtest/gtest.h>

#include "json/strict_reader.hpp"
#include "lab/section_fixture.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// The keys are spelled as the route matches them, byte for byte. Seven of them name a list that
// sits in the body under the same key; "details" and "qc" take the whole body as their section, so
// loops over this table have to treat those two apart.
constexpr const char* kSections[] = {"colourways", "poms",    "bom", "construction", "callouts",
                                     "artwork",    "details", "qc",  "schedule"};

// Puts the user straight into the table and hands back its row id, which the cases send as
// actor_id. Both users get the same flags, neither disabled nor CEO, so only the role can make the
// edit guard answer them differently.
int64_t add_user(testing::SectionBench& bench, const char* name, const char* role) {
  bench.db().execute(
      "INSERT INTO users (username, role, password_hash, must_change, disabled, is_ceo) "
      "VALUES (?1, ?2, 'x', 0, 0, 0)",
      std::string(name), std::string(role));
  // Has to be read right after the insert, since another insert on the same connection would
  // replace the value.
  return bench.db().last_insert_rowid();
}

// Most cases carry more than one fault, and the outcome shows which step answers first. The first
// case has a bad id, an actor who may not edit and an unknown key, and only the id is reported.
// Moving a step in the route changes which of these messages comes back.
TEST(SectionRoute, TheStepsRefuseInTheirOrder) {
  testing::SectionBench bench;
  int64_t merchandiser = add_user(bench, "mina", "Merchandiser");
  int64_t designer = add_user(bench, "dara", "Designer");
  const std::string denied =
      "403 forbidden: mina (Merchandiser) cannot edit a tech pack — editing "
      "belongs to the CEO, Project Manager, Designer and Pattern Master";
  // Holds no section member, so the guard's refusal in the second case also shows that the decoder
  // has not run yet.
  const std::string as_merchandiser = "{\"actor_id\":" + std::to_string(merchandiser) + "}";
  // The outcome is either "ok" or the status, error code and message joined as in "404 not_found:
  // unknown pack section: notes", the same form the loop builds from the reply.
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    std::string outcome;
  } cases[] = {
      {"the id first", "/api/v1/tech-packs/x/Colourways", as_merchandiser,
       "400 validation: invalid id: x"},
      {"the guard before the key", "/api/v1/tech-packs/1/Colourways", as_merchandiser, denied},
      {"an actor that is no user", "/api/v1/tech-packs/1/poms", R"({"actor_id":99,"poms":[]})",
       "404 not_found: user not found: id 99"},
      {"a key compared byte for byte", "/api/v1/tech-packs/1/Colourways", "{}",
       "404 not_found: unknown pack section: Colourways"},
      {"POMS in capitals", "/api/v1/tech-packs/1/POMS", R"({"POMS":[]})",
       "404 not_found: unknown pack section: POMS"},
      {"the key before the body", "/api/v1/tech-packs/1/notes", "",
       "404 not_found: unknown pack section: notes"},
      {"the body before the pack", "/api/v1/tech-packs/404/bom", "[]",
       "400 validation: request body must be a JSON object"},
      {"a pack that does not exist", "/api/v1/tech-packs/404/bom", R"({"bom":[]})",
       "404 not_found: tech pack not found: id 404"},
      {"an actor allowed to edit", "/api/v1/tech-packs/1/bom",
       "{\"actor_id\":" + std::to_string(designer) + ",\"bom\":[]}", "ok"},
  };
  // One bench serves all cases. Only the last is expected to save, so no case meets rows left by
  // an earlier one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Json> body;
    // An empty string stands for a request with no body at all, which is not the same as an empty
    // object. The "notes" case uses it to show that an unknown key is answered even when there is
    // nothing to decode.
    if (!c.body.empty()) body = json::parse_strict(c.body);
    // Calls the route by its full path, because these cases vary the pack id and the spelling of
    // the key themselves.
    ApiReply reply = bench.ws().call("PUT", c.path, body);
    std::string got = reply.status == 200
                          ? "ok"
                          : std::to_string(reply.status) + " " + testing::error_code(reply) + ": " +
                                testing::error_message(reply);
    EXPECT_EQ(got, c.outcome);
  }
}

// Covers "details" and "qc" too: they accept an empty object, but not null, a list or a scalar.
// The message does not name the section, so one expected text fits all nine.
TEST(SectionRoute, EverySectionRefusesABodyThatIsNoObject) {
  testing::SectionBench bench;
  for (const char* section : kSections) {
    SCOPED_TRACE(section);
    for (const char* body : {"", "null", "[]", "\"colourways\"", "3", "true"}) {
      EXPECT_EQ(bench.outcome(section, body), "400 validation: request body must be a JSON object")
          << body;
    }
  }
}

// An absent list, a null one and one of the wrong kind get three different answers. Only the
// absent one is worded without the "invalid <key>:" prefix.
TEST(SectionRoute, TheListSectionsReadOnlyTheirOwnMember) {
  testing::SectionBench bench;
  for (const char* section : kSections) {
    std::string key = section;
    // These two have no member named after themselves; they would refuse "other" as an unknown
    // field instead of reporting a missing one.
    if (key == "details" || key == "qc") continue;
    SCOPED_TRACE(key);
    EXPECT_EQ(bench.outcome(key, R"({"other":[]})"), "400 validation: missing field: " + key);
    EXPECT_EQ(bench.outcome(key, "{\"" + key + "\":null}"),
              "400 validation: invalid " + key + ": invalid type: null, expected a sequence");
    EXPECT_EQ(bench.outcome(key, "{\"" + key + "\":{}}"),
              "400 validation: invalid " + key + ": invalid type: map, expected a sequence");
    // Beside the list, actor_id and any other member are let be.
    EXPECT_EQ(bench.outcome(key, "{\"actor_id\":\"me\",\"notes\":{\"x\":1},\"" + key + "\":[]}"),
              "ok");
  }
}

// Each row makes the reader fail in another way, and the text after "invalid <section>:" must be
// the reader's own. A record may also come as an array read by position: the bom line with two
// elements is refused as "invalid length 2", where 2 is the number given and 26 the full count.
// "critical" and "bom_line_ids" may be left out, yet an explicit null is refused.
TEST(SectionRoute, TheReadersMessagesComeBehindTheSectionKey) {
  testing::SectionBench bench;
  struct Case {
    const char* section;
    const char* body;
    const char* outcome;
  } cases[] = {
      {"colourways", R"({"colourways":[{}]})",
       "400 validation: invalid colourways: missing field `name`"},
      {"colourways", R"({"colourways":[{"name":"Navy"},"Sand"]})",
       "400 validation: invalid colourways: invalid type: string \"Sand\", expected struct "
       "ColourwayInput"},
      {"poms", R"({"poms":[{"code":"A","name":"Chest","values":{"M":"30"}}]})",
       "400 validation: invalid poms: data did not match any variant of untagged enum "
       "PomValueInput"},
      {"bom", R"({"bom":[["F-01","Fabric"]]})",
       "400 validation: invalid bom: invalid length 2, expected struct BomLineInput with 26 "
       "elements"},
      {"construction", R"({"construction":[{"op_no":1,"operation":"Sew","critical":null}]})",
       "400 validation: invalid construction: invalid type: null, expected a boolean"},
      {"callouts",
       R"({"callouts":[{"callout_code":"1","view":"front","feature":"x","bom_line_ids":null}]})",
       "400 validation: invalid callouts: invalid type: null, expected a sequence"},
      {"artwork", R"({"artwork":[[]]})",
       "400 validation: invalid artwork: invalid length 0, expected struct ArtworkInput with 18 "
       "elements"},
      {"schedule", R"({"schedule":[{"milestone":"Proto","due_date":"x"}]})",
       "400 validation: invalid schedule: unknown field `due_date`, expected one of `milestone`, "
       "`planned_date`, `actual_date`, `status`, `note`, `sort_order`, `deliverables`, `owner`"},
      {"qc", R"({"notes":1})",
       "400 validation: invalid qc: unknown field `notes`, expected `checkpoints` or `lab_tests`"},
      {"qc", R"({"checkpoints":null})",
       "400 validation: invalid qc: invalid type: null, expected a sequence"},
      {"details", R"({"pcs_per_carton":24.0})",
       "400 validation: invalid details: invalid type: floating point `24.0`, expected i64"},
      {"details", R"({"artwork_none_confirmed":1})",
       "400 validation: invalid details: invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(bench.outcome(c.section, c.body), c.outcome) << c.body;

  // actor_id leaves a whole-body section before it is read, whatever it holds;
  // a member spelled otherwise is no field.
  for (const char* actor : {"7.5", "\"x\"", "null", "{}"}) {
    EXPECT_EQ(bench.outcome("details", std::string("{\"actor_id\":") + actor + "}"), "ok");
    EXPECT_EQ(bench.outcome("qc", std::string("{\"actor_id\":") + actor + "}"), "ok");
  }
  const std::string refused = bench.outcome("details", R"({"actorId":1})");
  // rfind with position 0 can match only at the start of the text, so it returns 0 exactly when
  // the message begins with this prefix. The middle of the long field list is left unchecked.
  EXPECT_EQ(refused.rfind("400 validation: invalid details: unknown field `actorId`, expected one "
                          "of `design_intent`, `fit_intent`, `key_features`, ",
                          0),
            0u)
      << refused;
  // The last 18 characters are the 16 of the field name and its two backquotes, which pins the
  // final entry of the list.
  EXPECT_EQ(refused.substr(refused.size() - 18), "`notes_to_factory`");
}

// Fixes where the lock stands: after the decoder, before the tests on the records and before any
// write. A malformed body therefore gets 400 on a locked pack, while a well-formed one gets 409.
TEST(SectionRoute, ALockedPackRefusesEverySaveButABadBodyIsAnsweredFirst) {
  testing::SectionBench bench;
  bench.db().execute("UPDATE tech_packs SET locked = 1 WHERE id = ?1", bench.pack());
  // Taken after the lock is set, so that the update above does not count as a difference at the
  // end.
  const std::string before = bench.state();
  for (const char* section : kSections) {
    SCOPED_TRACE(section);
    std::string key = section;
    bool whole = key == "details" || key == "qc";
    // The smallest body each section accepts, so that nothing but the lock can refuse it.
    EXPECT_EQ(bench.outcome(key, whole ? "{}" : "{\"" + key + "\":[]}"),
              "409 locked: tech pack is locked");
    // Twenty characters end inside the word "invalid", before the section's name, so one expected
    // text serves both kinds of body and all the keys.
    EXPECT_EQ(bench.outcome(key, whole ? R"({"zz":1})" : "{\"" + key + "\":null}").substr(0, 20),
              "400 validation: inva");
  }
  // Records that would fail their tests meet the lock first.
  EXPECT_EQ(bench.outcome("bom", R"({"bom":[{"line_code":" ","group_name":"","component":""}]})"),
            "409 locked: tech pack is locked");
  EXPECT_EQ(bench.state(), before);
}

// The sections pile up on one bench, and each reply must show the row just sent. The view's member
// has the section's name except for "qc", whose lab tests appear under "lab_tests".
TEST(SectionRoute, EverySaveAnswersThePackViewWithTheSavedRows) {
  testing::SectionBench bench;
  struct Case {
    const char* section;
    const char* body;
    const char* key;  // the view's member that shows the section
    const char* member;
    const char* value;
  } cases[] = {
      {"colourways", R"({"colourways":[{"name":"Navy"}]})", "colourways", "name", "Navy"},
      {"poms", R"({"poms":[{"code":"A","name":"Chest"}]})", "poms", "code", "A"},
      {"bom", R"({"bom":[{"line_code":"F-01","group_name":"g","component":"c"}]})", "bom",
       "line_code", "F-01"},
      {"construction", R"({"construction":[{"op_no":1,"operation":"Join"}]})", "construction",
       "operation", "Join"},
      {"callouts", R"({"callouts":[{"callout_code":"1","view":"front","feature":"Collar"}]})",
       "callouts", "feature", "Collar"},
      {"artwork", R"({"artwork":[{"technique":"print"}]})", "artwork", "technique", "print"},
      {"qc", R"({"lab_tests":[{"test_name":"pH","requirement":"4-7"}]})", "lab_tests", "test_name",
       "pH"},
      {"schedule", R"({"schedule":[{"milestone":"Proto"}]})", "schedule", "milestone", "Proto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    ApiReply reply = bench.put(c.section, c.body);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body["id"], bench.pack());
    // Stops the test before the next line indexes a row that is not there.
    ASSERT_EQ(reply.body[c.key].size(), 1u);
    EXPECT_EQ(reply.body[c.key][0][c.member], c.value);
    // The 64 characters after the first one of seal() are the hash. Comparing after each save
    // shows that the reply carries the hash as this save left it, not the one from before.
    EXPECT_EQ(reply.body["version"]["snapshot_hash"], bench.seal().substr(1, 64));
  }
  // Kept out of the table because the view shows details as a single object, not as a list of
  // rows.
  ApiReply reply = bench.put("details", R"({"fit_intent":"Relaxed"})");
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["details"]["fit_intent"], "Relaxed");
}

}  // namespace
}  // namespace loomaris
