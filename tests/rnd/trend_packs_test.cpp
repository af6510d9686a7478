// Trend packs: a file imported once in one transaction, its content hash
// checked against Python's hashlib over the canonical bytes Python's own json
// module writes, the same content again answering the pack that exists, and
// every malformed file refused with nothing stored. Spotted trends beside them.
#include <gtest/gtest.h>

#include <fstream>

#include "json/canonical_writer.hpp"
#include "rnd/trend_packs.hpp"
#include "rnd_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;
using testing::RndWorkspace;

// What Python makes of the file: the members the import reads, blank texts
// as null, dumped with sorted keys and no spaces, hashed with hashlib.
const char* const kPythonHash = R"PY(
import hashlib, json, sys
pack = json.load(open(sys.argv[1], encoding='utf-8'))
def text(v):
    return v if isinstance(v, str) and v.strip() else None
canonical = {'pack': pack['pack'], 'period': text(pack.get('period')),
             'trends': [{'title': t['title'], 'signal': text(t.get('signal')),
                         'note': text(t.get('note'))} for t in pack['trends']]}
data = json.dumps(canonical, sort_keys=True, separators=(',', ':'), ensure_ascii=False)
print(hashlib.sha256(data.encode('utf-8')).hexdigest())
)PY";

// Gives an answer that shares no code with the hashing under test. It needs python3 on the path,
// and it writes both files into the directory passed in.
std::string python_hash(const testing::TempDir& dir, const Json& pack) {
  std::filesystem::path file = dir.path() / "pack.json";
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before Python opens it. A named stream would still be open when the command runs.
  std::ofstream(file) << json::to_pretty(pack);
  std::filesystem::path script = dir.path() / "hash.py";
  std::ofstream(script) << kPythonHash;
  // Starting from a value that is not success makes the check below fail if the command never
  // reports a status.
  int status = -1;
  std::string out = testing::run_command("python3 " + testing::shell_quote(script.string()) + " " +
                                             testing::shell_quote(file.string()),
                                         &status);
  EXPECT_EQ(status, 0);
  // Cuts the newline that print adds. If the output has none, find returns npos and the whole text
  // is kept.
  return out.substr(0, out.find('\n'));
}

Json festive_pack() {
  return Json::parse(R"({
    "pack": " Festive 2027 ",
    "period": "Eid \u2014 Puja",
    "source": "ignored",
    "trends": [
      {"title": "Jamdani borders", "signal": "rising", "note": "tab\there \"quoted\" a/b"},
      {"title": "\u09b6\u09be\u09a1\u09bc\u09bf pastels", "signal": "  ", "note": null, "x": 1},
      {"title": "bell\u0007 and \u001f", "signal": null}
    ]
  })");
}

// The test runs one pack through its life: imported, sent again in another layout, changed by a
// character, and sent once more after one of its trends was removed. The steps build on each
// other's rows and ids, so their order matters.
TEST(TrendPacks, ImportedOnceUnderTheHashPythonComputes) {
  RndWorkspace ws;
  Json pack = festive_pack();
  // Actor 3 is the Marketer, who may edit the lab, and the id reappears as the creator of all
  // three trends.
  ApiReply first = ws.call("POST", "/api/v1/rnd/trend-packs/import",
                           Json{{"pack", pack}, {"source_file", "festive.json"}, {"actor_id", 3}});
  ASSERT_EQ(first.status, 201) << first.body.dump();
  EXPECT_EQ(first.body["already_imported"], false);
  const std::string hash = first.body["pack"]["content_hash"];
  testing::TempDir scratch;
  // The hash from the reply is checked twice: against Python, which proves the canonical bytes,
  // and against the library functions, which lets the later checks use them without a request.
  EXPECT_EQ(hash, python_hash(scratch, pack));
  EXPECT_EQ(hash, rnd::trend_pack_content_hash(rnd::read_trend_pack_file(pack)));
  EXPECT_EQ(first.body["pack"]["label"], " Festive 2027 ");
  EXPECT_EQ(first.body["pack"]["trend_count"], 3);
  // quote() prints a missing value as NULL and a text in quotes, so a blank signal stored as an
  // empty text would show up here.
  EXPECT_EQ(ws.sqlite("SELECT pack_id, source, title, quote(signal), quote(note), "
                      "created_by_user_id FROM rnd_trends ORDER BY id"),
            "1|pack|Jamdani borders|'rising'|'tab\there \"quoted\" a/b'|3\n"
            "1|pack|\u09b6\u09be\u09a1\u09bc\u09bf pastels|NULL|NULL|3\n"
            "1|pack|bell\u0007 and \u001f|NULL|NULL|3\n");

  // The same content laid out otherwise, with other unread keys and another
  // file name, is the same pack: nothing more is written.
  Json relaid = Json::parse(R"({"trends": [
      {"note": "tab\there \"quoted\" a/b", "title": "Jamdani borders", "signal": "rising"},
      {"title": "\u09b6\u09be\u09a1\u09bc\u09bf pastels"},
      {"signal": "", "title": "bell\u0007 and \u001f", "y": [1]}],
    "period": "Eid \u2014 Puja", "pack": " Festive 2027 "})");
  // The snapshot takes in the audit log, so a repeated import must not add an audit row either.
  const std::string before = ws.lab_rows();
  // The layout may differ in key order, in absent against null members and in blank against empty
  // texts, but the trends themselves stand in the same order as before.
  ApiReply second = ws.call("POST", "/api/v1/rnd/trend-packs/import",
                            Json{{"pack", relaid}, {"source_file", "copy.json"}});
  // 200 in place of 201 tells the sender that nothing was created, and the body carries the pack
  // from the first import, still with its first file name.
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body["already_imported"], true);
  EXPECT_EQ(second.body["pack"]["id"], 1);
  EXPECT_EQ(second.body["pack"]["source_file"], "festive.json");
  EXPECT_EQ(ws.lab_rows(), before);

  // Any character of a read text changes the hash.
  for (const char* key : {"pack", "period"}) {
    // Works on a copy, so that each round changes one member of the original and a difference in
    // the hash can be put down to that member alone.
    Json changed = pack;
    changed[key] = changed[key].get<std::string>() + ".";
    EXPECT_NE(rnd::trend_pack_content_hash(rnd::read_trend_pack_file(changed)), hash) << key;
  }
  Json changed_note = pack;
  changed_note["trends"][0]["note"] = "tab\there \"quoted\" a/c";
  EXPECT_NE(rnd::trend_pack_content_hash(rnd::read_trend_pack_file(changed_note)), hash);

  // A removed trend does not come back with the file; the pack keeps its count.
  ASSERT_EQ(ws.call("DELETE", "/api/v1/rnd/trends/2").status, 200);
  ws.call("POST", "/api/v1/rnd/trend-packs/import", Json{{"pack", pack}});
  EXPECT_EQ(ws.count("SELECT count(*) FROM rnd_trends"), 2);
  ApiReply packs = ws.call("GET", "/api/v1/rnd/trend-packs");
  EXPECT_EQ(packs.body["current_pack_label"], " Festive 2027 ");
  // The count is what the file held at import, not the number of rows left: it stays 3 while two
  // trends remain.
  EXPECT_EQ(packs.body["packs"][0]["trend_count"], 3);
  // Three imports were sent and one audit row is expected, since only the first of them stored
  // anything.
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'rnd.trend_pack_imported'"),
            "{\"label\":\" Festive 2027 \",\"pack_id\":1,\"trend_count\":3}\n");
}

// Each case spoils a good pack in one place, so the message can be tied to that fault. The cases
// share one workspace, which works because none of them may leave a row behind.
TEST(TrendPacks, AMalformedFileStoresNothing) {
  RndWorkspace ws;
  ApiReply empty = ws.call("GET", "/api/v1/rnd/trend-packs");
  EXPECT_EQ(empty.body.dump(), R"({"current_pack_label":null,"packs":[]})");
  // Builds a fresh pack on each call and replaces one top-level member, so no case sees the change
  // of another.
  auto with = [](const char* key, Json value) {
    Json pack = festive_pack();
    pack[key] = std::move(value);
    return pack;
  };
  // The position counts from 0 here, but the messages count from 1: trend(2, ...) is reported as
  // trend 3.
  auto trend = [](size_t at, Json value) {
    Json pack = festive_pack();
    pack["trends"][at] = std::move(value);
    return pack;
  };
  struct Case {
    std::optional<Json> body;
    int status;
    const char* message;
  };
  // Two cases carry two faults to fix the order of the checks. With a bad signal and a bad note
  // the signal is named. With a Designer and a pack that is the number 1 the answer is 403, so the
  // right to edit is judged before the pack is read.
  const Case cases[] = {
      {Json::array(), 400, "request body must be a JSON object"},
      {Json{{"source_file", "a.json"}}, 400, "missing field: pack (the pack file's JSON)"},
      {Json{{"pack", festive_pack().dump()}}, 400,
       "validation error: the pack file must be a JSON object with 'pack' and 'trends'"},
      {Json{{"pack", with("pack", "   ")}}, 400,
       "validation error: the pack file is missing its 'pack' label"},
      {Json{{"pack", with("pack", 7)}}, 400,
       "validation error: the pack file is missing its 'pack' label"},
      {Json{{"pack", with("period", 2027)}}, 400,
       "validation error: the pack file's 'period' must be a string"},
      {Json{{"pack", with("trends", Json::object())}}, 400,
       "validation error: the pack file is missing its 'trends' list"},
      {Json{{"pack", with("trends", Json::array())}}, 400,
       "validation error: the pack file's 'trends' list is empty — a pack with no trends imports "
       "nothing"},
      {Json{{"pack", trend(2, "Jamdani")}}, 400,
       "validation error: trend 3 in the pack file must be an object with a 'title'"},
      {Json{{"pack", trend(1, Json::object())}}, 400,
       "validation error: trend 2 in the pack file is missing its 'title'"},
      {Json{{"pack", trend(0, Json{{"title", " "}})}}, 400,
       "validation error: trend 1 in the pack file is missing its 'title'"},
      {Json{{"pack", trend(0, Json{{"title", "A"}, {"note", 5}})}}, 400,
       "validation error: the pack file's 'note' must be a string"},
      {Json{{"pack", trend(0, Json{{"title", "A"}, {"signal", false}, {"note", 5}})}}, 400,
       "validation error: the pack file's 'signal' must be a string"},
      {Json{{"pack", festive_pack()}, {"actor_id", RndWorkspace::kDesigner}}, 403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
      {Json{{"pack", 1}, {"actor_id", RndWorkspace::kDesigner}}, 403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
  };
  // Taken once before the loop and compared once after it, so a row left by any one of the cases
  // fails the test.
  const std::string before = ws.lab_rows();
  for (const Case& c : cases) {
    ApiReply reply = ws.call("POST", "/api/v1/rnd/trend-packs/import", c.body);
    EXPECT_EQ(reply.status, c.status) << c.message;
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.lab_rows(), before);

  // A blank period hashes as none and is stored as NULL.
  Json blank_period = with("period", "  ");
  Json no_period = festive_pack();
  no_period.erase("period");
  // A blank and an absent period must give one hash, or the same pack would be imported twice
  // under two spellings of nothing.
  EXPECT_EQ(rnd::trend_pack_content_hash(rnd::read_trend_pack_file(blank_period)),
            rnd::trend_pack_content_hash(rnd::read_trend_pack_file(no_period)));
  // Absent members are written out as null and the keys are sorted, whatever the file did. This
  // fixes the bytes that go into the hash, so a change here would make packs already stored look
  // new.
  EXPECT_EQ(rnd::trend_pack_canonical_text(rnd::read_trend_pack_file(
                Json::parse(R"({"trends":[{"title":"T","note":"  "}],"pack":"P"})"))),
            R"({"pack":"P","period":null,"trends":[{"note":null,"signal":null,"title":"T"}]})");
}

// Follows one hand-entered trend, with id 1, from its creation through a pack import to its
// removal. The import puts three more trends after it.
TEST(Trends, SpottedByHandAndRemoved) {
  RndWorkspace ws;
  // Unlike a pack's label, a title typed by hand is trimmed. The blank note becomes null, and with
  // no signal sent the trend gets spotted as its signal.
  ApiReply spotted = ws.call("POST", "/api/v1/rnd/trends",
                             Json{{"title", "  Block prints  "}, {"note", "   "}, {"actor_id", 2}});
  ASSERT_EQ(spotted.status, 201);
  Json trend = spotted.body["trend"];
  // The creation time differs from run to run, so it is taken out and the rest can be compared as
  // one exact text.
  trend.erase("created_at");
  EXPECT_EQ(trend.dump(),
            R"({"created_by_user_id":2,"id":1,"note":null,"pack_id":null,"signal":"spotted",)"
            R"("source":"spotted","title":"Block prints"})");
  ws.call("POST", "/api/v1/rnd/trend-packs/import", Json{{"pack", festive_pack()}});
  ApiReply listed = ws.call("GET", "/api/v1/rnd/trends");
  // The newest come first: index 0 is the last trend of the pack and index 3 the hand-entered one,
  // which belongs to no pack and so has no label.
  ASSERT_EQ(listed.body["trends"].size(), 4u);
  EXPECT_EQ(listed.body["trends"][0]["title"], "bell\u0007 and \u001f");
  EXPECT_EQ(listed.body["trends"][0]["pack_label"], " Festive 2027 ");
  EXPECT_EQ(listed.body["trends"][3]["pack_label"], nullptr);

  // Taken after the import, so the three refusals that follow are measured against four stored
  // trends.
  const std::string before = ws.lab_rows();
  EXPECT_EQ(error_message(ws.call("POST", "/api/v1/rnd/trends", Json{{"note", "x"}})),
            "missing or empty field: title");
  EXPECT_EQ(error_message(ws.call("DELETE", "/api/v1/rnd/trends/x")), "invalid id: x");
  EXPECT_EQ(error_message(ws.call("DELETE", "/api/v1/rnd/trends/77")),
            "rnd trend not found: id 77");
  EXPECT_EQ(ws.lab_rows(), before);
  // Id 77 does not exist, yet the answer is that the module is off: the switch is judged before
  // the trend is looked up. Reading the list still works while it is off.
  ws.db().exec("INSERT INTO module_settings (key, switched_off) VALUES ('rnd-lab', 1)");
  EXPECT_EQ(error_code(ws.call("DELETE", "/api/v1/rnd/trends/77")), "module_switched_off");
  EXPECT_EQ(ws.call("GET", "/api/v1/rnd/trends").status, 200);
  // The switch has to go back before the last deletion, which would otherwise be refused like the
  // one above.
  ws.db().exec("UPDATE module_settings SET switched_off = 0");
  ASSERT_EQ(ws.call("DELETE", "/api/v1/rnd/trends/1").body.dump(), R"({"deleted":1})");
  // The detail keeps the title, because the row it names is gone and the id alone would say
  // nothing.
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'rnd.trend_removed'"),
            "{\"title\":\"Block prints\",\"trend_id\":1}\n");
}

}  // namespace
}  // namespace loomaris
