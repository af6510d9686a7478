// Carry-over decisions: the link to a carried style kept or dropped by a new
// recording, the carry that creates or links the style of the same code, and
// every refusal with its text and nothing written.
#include <gtest/gtest.h>

#include "rnd_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::RndWorkspace;

// An empty target or actor leaves the key out entirely instead of sending null. The actor defaults
// to the marketer, so a test without one has to pass std::nullopt, and a case that needs another
// from-season builds its own body.
Json decision_body(int64_t style, const std::string& word, std::optional<int64_t> target,
                   std::optional<int64_t> actor = RndWorkspace::kMarketer) {
  Json body{{"style_id", style}, {"from_season_id", RndWorkspace::kEid}, {"decision", word}};
  if (target) body["target_season_id"] = *target;
  if (actor) body["actor_id"] = *actor;
  return body;
}

// Each case records a carry-over into winter, carries it, records the decision again with the
// case's word and target, and then tries to carry once more. The link survives only when both word
// and target are unchanged.
TEST(RndDecisions, ARecordingKeepsTheCarryLinkOnlyForTheSameWordAndTarget) {
  struct Case {
    const char* word;
    std::optional<int64_t> target;
    bool link_kept;
    // A second carry after the recording: none when it has no carry action.
    std::optional<bool> recarry_creates;
  };
  // Rework into winter loses the link, but winter already has a TT-01, so the second carry links
  // that style and creates nothing. Summer has none, so both summer rows create one. Drop and
  // undecided cannot be carried at all. The first row also leaves the last field empty, because
  // its kept link is checked through already_carried instead.
  const Case cases[] = {
      {"carry_over", RndWorkspace::kWinter, true, std::nullopt},
      {"rework", RndWorkspace::kWinter, false, false},
      {"carry_over", RndWorkspace::kSummer, false, true},
      {"rework", RndWorkspace::kSummer, false, true},
      {"drop", std::nullopt, false, std::nullopt},
      {"undecided", RndWorkspace::kWinter, false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + (c.target ? " into " + text::int_to_text(*c.target) : ""));
    // A fresh workspace per case keeps the style and audit counts below independent of the cases
    // before.
    RndWorkspace ws;
    int64_t tote = ws.style("TT-01", RndWorkspace::kEid, ws.category("Bags"), 1500.0, "Tote");
    ApiReply put = ws.call("PUT", "/api/v1/rnd/decisions",
                           decision_body(tote, "carry_over", RndWorkspace::kWinter));
    ASSERT_EQ(put.status, 200) << put.body.dump();
    // Kept as text because it goes into the carry path, and the later check compares it with the
    // dumped number.
    const std::string id = text::int_to_text(put.body["decision"]["id"].get<int64_t>());
    ApiReply carried = ws.call("POST", "/api/v1/rnd/decisions/" + id + "/carry",
                               Json{{"actor_id", RndWorkspace::kMarketer}});
    ASSERT_EQ(carried.status, 200) << carried.body.dump();
    EXPECT_EQ(carried.body["created"], true);
    EXPECT_EQ(carried.body["already_carried"], false);
    const int64_t winter_style = carried.body["decision"]["carried_style_id"];
    // The carried style takes code, name, category and target price from the original, but starts
    // as a draft in the target season.
    EXPECT_EQ(ws.sqlite("SELECT season_id, code, name, category_id, target_price, "
                        "quote(moq_per_colour), quote(lead_days), status FROM styles WHERE id = " +
                        text::int_to_text(winter_style)),
              "2|TT-01|Tote|1|1500.0|NULL|NULL|draft\n");

    // Recording again for the same style and season updates the existing row, so the decision
    // keeps its id and the same carry path stays valid.
    ApiReply again = ws.call("PUT", "/api/v1/rnd/decisions", decision_body(tote, c.word, c.target));
    ASSERT_EQ(again.status, 200) << again.body.dump();
    EXPECT_EQ(again.body["decision"]["id"].dump(), id);
    EXPECT_EQ(again.body["decision"]["carried_style_id"],
              c.link_kept ? Json(winter_style) : Json(nullptr));
    // Dropping the link must not delete the style it pointed to. Only the decision forgets it.
    EXPECT_EQ(ws.count("SELECT count(*) FROM styles WHERE id = " + text::int_to_text(winter_style)),
              1);

    ApiReply recarry = ws.call("POST", "/api/v1/rnd/decisions/" + id + "/carry",
                               Json{{"actor_id", RndWorkspace::kCeo}});
    // The kept link is tested first because its row has no recarry_creates value and would
    // otherwise fall through to the branch that expects a refusal.
    if (c.link_kept) {
      EXPECT_EQ(recarry.status, 200);
      EXPECT_EQ(recarry.body["already_carried"], true);
      EXPECT_EQ(recarry.body["created"], false);
    } else if (c.recarry_creates) {
      EXPECT_EQ(recarry.status, 200) << recarry.body.dump();
      EXPECT_EQ(recarry.body["created"], *c.recarry_creates);
      // When nothing is created, the decision must point at the very style the first carry made,
      // found by its code in the target season.
      if (!*c.recarry_creates) {
        EXPECT_EQ(recarry.body["decision"]["carried_style_id"], winter_style);
      }
    } else {
      EXPECT_EQ(recarry.status, 400);
    }
    // The original and its winter copy make two. Only a second carry that creates, the summer
    // rows, brings it to three.
    EXPECT_EQ(ws.count("SELECT count(*) FROM styles WHERE code = 'TT-01'"),
              c.recarry_creates.value_or(false) ? 3 : 2);
    // This tests whether the field has a value, not what the value is: linking an existing style
    // is logged just like creating one, so rework into winter also gives 2. A repeat on a kept
    // link and a refused carry add no entry.
    EXPECT_EQ(ws.count("SELECT count(*) FROM audit_log WHERE action = 'rnd.decision_carried'"),
              c.recarry_creates ? 2 : 1);
  }
}

// The view is compared as one whole string, so adding, renaming or removing a field in the reply
// means changing the expected text. Keys appear in alphabetical order.
TEST(RndDecisions, TheViewNamesItsRecords) {
  RndWorkspace ws;
  int64_t tote = ws.style("TT-01", RndWorkspace::kEid, std::nullopt, std::nullopt, "Tote");
  Json body = decision_body(tote, "rework", RndWorkspace::kWinter);
  // The padding must be gone from the view, which shows the note trimmed.
  body["note"] = "  shorter strap  ";
  ApiReply put = ws.call("PUT", "/api/v1/rnd/decisions", body);
  ASSERT_EQ(put.status, 200);
  Json view = put.body["decision"];
  // No fixed clock is set up in this test, so the two timestamps vary from run to run and are
  // removed before the comparison.
  view.erase("decided_at");
  view.erase("updated_at");
  EXPECT_EQ(view.dump(),
            "{\"carried_style\":null,\"carried_style_id\":null,\"decided_by\":\"mitu\","
            "\"decided_by_user_id\":3,\"decision\":\"rework\",\"decision_label\":\"Rework\","
            "\"from_season\":{\"id\":1,\"name\":\"Eid 2027\"},\"from_season_id\":1,\"id\":1,"
            "\"note\":\"shorter strap\",\"style\":{\"code\":\"TT-01\",\"id\":1,\"name\":\"Tote\"},"
            "\"style_id\":1,\"target_season\":{\"id\":2,\"name\":\"Winter 2027\"},"
            "\"target_season_id\":2}");
  // Without an actor, note or target the row keeps none of them.
  Json bare = decision_body(tote, "drop", std::nullopt, std::nullopt);
  // A target sent as text is read as left out, which a drop allows, and a note of blanks is stored
  // as NULL.
  bare["target_season_id"] = "2";
  bare["note"] = "   ";
  ASSERT_EQ(ws.call("PUT", "/api/v1/rnd/decisions", bare).status, 200);
  // The same row held a target, a note and user 3 a moment ago. A new recording replaces all of
  // them, so fields left out are cleared and not kept, unlike an item edit in the competitor grid.
  EXPECT_EQ(ws.sqlite("SELECT decision, quote(target_season_id), quote(note), "
                      "quote(decided_by_user_id) FROM rnd_decisions"),
            "drop|NULL|NULL|NULL\n");
  // Both recordings stay in the log although the table keeps only the last. The detail leaves out
  // the note and writes a missing target as an explicit null.
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log ORDER BY id"),
            "{\"decision\":\"rework\",\"decision_id\":1,\"from_season_id\":1,\"style_id\":1,"
            "\"target_season_id\":2}\n{\"decision\":\"drop\",\"decision_id\":1,"
            "\"from_season_id\":1,\"style_id\":1,\"target_season_id\":null}\n");
  // A drop keeps a target that names a season, unchecked against the style's own.
  ASSERT_EQ(ws.call("PUT", "/api/v1/rnd/decisions", decision_body(tote, "drop", RndWorkspace::kEid))
                .status,
            200);
  EXPECT_EQ(ws.sqlite("SELECT target_season_id FROM rnd_decisions"), "1\n");
}

TEST(RndDecisions, RefusalsWriteNothing) {
  RndWorkspace ws;
  int64_t tote = ws.style("TT-01", RndWorkspace::kEid, std::nullopt, std::nullopt, "Tote");
  int64_t winter = ws.style("WN-01", RndWorkspace::kWinter);
  // Decision 1: a drop of a winter style.
  ASSERT_EQ(ws.call("PUT", "/api/v1/rnd/decisions",
                    Json{{"style_id", winter}, {"from_season_id", 2}, {"decision", "drop"}})
                .status,
            200);
  // Decision 1 must exist before the snapshot, since the carry cases address it by id and the
  // snapshot has to include it.
  const std::string before = ws.lab_rows();

  struct Case {
    const char* name;
    const char* method;
    std::string path;
    std::optional<Json> body;
    int status;
    std::string message;
  };
  const std::string tote_id = text::int_to_text(tote);
  // Decision words must match exactly: capitals or a leading space are refused, while a word of
  // blanks alone counts as missing. A carry-over checks its target and answers 404 when the season
  // is gone, but a drop does not, so the same id 999 reaches the database and comes back as a
  // foreign key conflict with 409. The designer gets 403 on decision 1, although it is a drop, so
  // permission is checked before the word. A disabled user is refused despite holding an allowed
  // role.
  const std::vector<Case> cases = {
      {"body not an object", "PUT", "decisions", Json::array(), 400,
       "request body must be a JSON object"},
      {"no style", "PUT", "decisions", Json{{"from_season_id", 1}, {"decision", "drop"}}, 400,
       "missing or non-integer field: style_id"},
      {"season as text", "PUT", "decisions",
       Json{{"style_id", tote}, {"from_season_id", "1"}, {"decision", "drop"}}, 400,
       "missing or non-integer field: from_season_id"},
      {"blank word", "PUT", "decisions",
       Json{{"style_id", tote}, {"from_season_id", 1}, {"decision", "  "}}, 400,
       "missing or empty field: decision"},
      {"word in capitals", "PUT", "decisions", decision_body(tote, "Carry_over", 2), 400,
       "validation error: decision must be one of: carry_over, drop, rework, undecided"},
      {"word with a space", "PUT", "decisions", decision_body(tote, " drop", {}), 400,
       "validation error: decision must be one of: carry_over, drop, rework, undecided"},
      {"no such style", "PUT", "decisions", decision_body(999, "drop", {}), 404,
       "style not found: id 999"},
      {"another season", "PUT", "decisions",
       Json{{"style_id", tote}, {"from_season_id", 2}, {"decision", "drop"}}, 400,
       "validation error: style TT-01 (Tote) sits in season 1, not season 2 — a decision is "
       "recorded against the style's own season"},
      {"rework without a target", "PUT", "decisions", decision_body(tote, "rework", {}), 400,
       "validation error: a Rework decision names its target season — the season the style "
       "carries into; without one it is a note, not a decision"},
      {"carry over into its own season", "PUT", "decisions", decision_body(tote, "carry_over", 1),
       400,
       "validation error: the target season is the season under review — pick the season the "
       "style carries into"},
      {"a target that is gone", "PUT", "decisions", decision_body(tote, "carry_over", 999), 404,
       "season not found: id 999"},
      {"a drop into no season", "PUT", "decisions", decision_body(tote, "drop", 999), 409,
       "conflicts with existing data: FOREIGN KEY constraint failed"},
      {"a designer", "PUT", "decisions", decision_body(tote, "drop", {}, RndWorkspace::kDesigner),
       403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"a disabled marketer", "PUT", "decisions",
       decision_body(tote, "drop", {}, RndWorkspace::kDisabledMarketer), 403,
       "forbidden: shila (Marketer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
      {"an actor who is gone", "PUT", "decisions", decision_body(tote, "drop", {}, 99), 404,
       "user not found: id 99"},
      {"carry an id that is no id", "POST", "decisions/x1/carry", std::nullopt, 400,
       "invalid id: x1"},
      {"carry nothing", "POST", "decisions/0/carry", std::nullopt, 404,
       "rnd decision not found: id 0"},
      {"carry a drop", "POST", "decisions/1/carry", std::nullopt, 400,
       "validation error: a Drop decision has no carry action — only Carry over and Rework carry "
       "a style into another season"},
      {"carry by a designer", "POST", "decisions/1/carry",
       Json{{"actor_id", RndWorkspace::kDesigner}}, 403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call(c.method, "/api/v1/rnd/" + c.path, c.body);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  // An undecided decision: the label's article stays "a".
  ws.db().exec("UPDATE rnd_decisions SET decision = 'undecided'");
  // Decision 1 is switched to undecided directly in the database, so no new recording and no audit
  // entry is involved. The next update puts the word back, without which the snapshot comparison
  // would fail.
  ApiReply undecided = ws.call("POST", "/api/v1/rnd/decisions/1/carry");
  EXPECT_EQ(error_message(undecided),
            "validation error: a Undecided decision has no carry action — only Carry over and "
            "Rework carry a style into another season");
  ws.db().exec("UPDATE rnd_decisions SET decision = 'drop'");
  EXPECT_EQ(ws.lab_rows(), before);

  // The module is switched off last because from here on both routes answer with the switch's
  // refusal, which would hide the messages tested above.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('rnd-lab', 1)");
  // This drop is valid in itself and would store a second decision, so the final snapshot
  // comparison shows that the switch stopped the write. The carry would be refused anyway for
  // being a drop, which is why the error code is checked as well as the status.
  ApiReply put_off = ws.call("PUT", "/api/v1/rnd/decisions", decision_body(tote, "drop", {}));
  ApiReply carry_off = ws.call("POST", "/api/v1/rnd/decisions/1/carry");
  for (const ApiReply* off : {&put_off, &carry_off}) {
    EXPECT_EQ(off->status, 403);
    EXPECT_EQ(error_code(*off), "module_switched_off");
  }
  EXPECT_EQ(ws.lab_rows(), before);
}

}  // namespace
}  // namespace loomaris
