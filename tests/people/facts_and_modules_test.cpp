// GET /meta with the country pack and machine identifier; the module switches.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "base/digest.hpp"
#include "db/sqlite.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "people/app_facts.hpp"
#include "people/modules.hpp"
#include "people_fixture.hpp"
#include "text/number_text.hpp"

using namespace loomaris;
using namespace loomaris::testing;

TEST(CountryPack, ExactBytes) {
  std::string_view pack = people::country_pack_text();
  // Size and digest pin the pack byte for byte. An intended edit needs a new digest here, and a
  // new size when the length changes.
  EXPECT_EQ(pack.size(), 1164u);
  EXPECT_EQ(sha256_hex(pack), "bc78c3bf3466c423b58e1eb5b9254972a42c87d2a5f592c601d02055bd0a61e8");
  // Compact, members sorted at every level: rewriting it changes nothing.
  EXPECT_EQ(json::to_compact(json::parse_strict(pack)), pack);
  // And Python's own reader agrees on the content.
  TempDir dir;
  std::string path = (dir.path() / "pack.json").string();
  // Binary mode writes the bytes unchanged, which the byte comparison in Python depends on.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(pack.data(), 1, pack.size(), f);
  std::fclose(f);
  // Prints four answers on one line: whether the symbol is U+09F3, the VAT rate, the number of
  // holidays, and whether Python's own dump gives the same bytes. The dump needs
  // ensure_ascii=False, since Python would otherwise write the symbol as an escape and the bytes
  // would differ.
  std::string out = run_command(
      "python3 -c \"import json,sys; d=json.load(open(sys.argv[1],encoding='utf-8')); "
      "print(d['currency']['symbol']==chr(0x9F3), d['tax']['vat_pct'], "
      "len(d['holidays']['entries']), "
      "json.dumps(d,sort_keys=True,separators=(',',':'),ensure_ascii=False).encode()==open(sys."
      "argv[1],'rb').read())\" " +
      shell_quote(path));
  EXPECT_EQ(out, "True 15 7 True\n");
}

TEST(Meta, RepliesWithTheFactsAndOneMachineId) {
  TestWorkspace ws;
  auto r = ws.call("GET", "/api/v1/meta");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["app"], "Loomaris");
  EXPECT_EQ(r.body["api_version"], "v1");
  // The reply is a cut of the pack, not the pack itself: the nested tax.vat_pct appears as a plain
  // vat_pct and the holidays are left out. Comparing the whole object as text also catches a
  // member added by mistake.
  const Json& country = r.body["country"];
  EXPECT_EQ(
      json::to_compact(country),
      R"({"country_code":"BD","country_name":"Bangladesh","currency":{"code":"BDT","decimals":0,)"
      R"("grouping":"international","lakh_shorthand":false,"symbol":"৳"},"edition_name":)"
      R"("Bangladesh Edition","languages":["en","bn"],"units":{"dual_unit":"cm",)"
      R"("measurement":"in","weight":"kg"},"vat_pct":15})");
  EXPECT_EQ(r.body.size(), 4u);
  std::string id = r.body["machine_id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("^LMR-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}$"))) << id;
  // A second request must answer the stored id instead of making a new one, so the table still
  // holds a single row.
  EXPECT_EQ(ws.call("GET", "/api/v1/meta").body["machine_id"], id);
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM app_settings WHERE key = 'machine_id'"), 1);

  TestWorkspace other;
  // A value already stored is answered as it stands, even when it lacks the LMR shape checked
  // above.
  other.core().db.execute("INSERT INTO app_settings (key, value) VALUES ('machine_id', 'odd one')");
  EXPECT_EQ(other.call("GET", "/api/v1/meta").body["machine_id"], "odd one");
}

// A second program making the id of a new workspace at the same moment: the
// id it commits is the one this program answers, never a conflict.
TEST(Meta, AnIdAnotherProgramIsWritingIsTheOneAnswered) {
  TestWorkspace ws;
  // A second connection to the same database file plays the other program.
  db::Connection other = db::Connection::open(ws.dir() / "loomaris.db");
  // IMMEDIATE takes the write lock at once. The insert below then stays pending, so the request
  // starts while no id is visible to it but another writer already holds the lock.
  other.exec("BEGIN IMMEDIATE");
  other.exec("INSERT INTO app_settings (key, value) VALUES ('machine_id', 'LMR-0000-1111-2222')");
  // The commit has to come from another thread because this one is about to block inside the
  // request. After 200 ms the lock is released and the request can go on to find the committed id.
  std::thread commit([&other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other.exec("COMMIT");
  });
  auto r = ws.call("GET", "/api/v1/meta");
  // Joined before any check, so the thread is done with the connection it captured by reference
  // before that connection is destroyed.
  commit.join();
  EXPECT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.body["machine_id"], "LMR-0000-1111-2222");
  EXPECT_EQ(count_rows(ws, "SELECT count(*) FROM app_settings WHERE key = 'machine_id'"), 1);
}

TEST(Modules, SwitchesAndTheGate) {
  TestWorkspace ws;
  int64_t ceo = add_user(ws, {"chief", "CEO", true});
  int64_t pm = add_user(ws, {"pam", "Project Manager"});
  auto r = ws.call("GET", "/api/v1/modules");
  ASSERT_EQ(r.status, 200);
  std::string keys;
  // Collects the keys in reply order, each followed by a blank, which is why the expected text
  // ends in one. The order matters further down, where index 1 is taken to be social-media.
  for (const auto& m : r.body["modules"]) {
    keys += m["key"].get<std::string>() + " ";
    EXPECT_EQ(m["switched_off"], false);
    EXPECT_EQ(m["state"], "active");
  }
  EXPECT_EQ(keys,
            "marketing social-media orders-sales production vendor-programme team-hiring rnd-lab ");

  // The module's key goes into the path and the body is parsed from text, so a test can also send
  // a body that is not an object.
  auto toggle = [&](const std::string& key, const std::string& body) {
    return ws.call("POST", "/api/v1/modules/" + key + "/toggle", json::parse_strict(body));
  };
  r = toggle("social-media", R"({"off":true,"actor_id":)" + text::int_to_text(ceo) + "}");
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["modules"].size(), 7u);
  EXPECT_EQ(r.body["modules"][1]["state"], "module_switched_off");
  {
    // The gate is asked by area, "social", while the switch was set by key, "social-media"; the
    // refusal shows that the one is mapped to the other.
    auto reply = failure_reply([&] { people::require_module_on(ws.core(), "social"); });
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(error_code(reply), "module_switched_off");
    EXPECT_EQ(error_message(reply),
              "Social Media is switched off for this workspace. Switch it back on from the "
              "Modules screen — your data is kept, and switching off is not a cancellation.");
  }
  EXPECT_NO_THROW(people::require_module_on(ws.core(), "marketing"));
  // The module is still off here, yet its key passes the gate. Code that calls the gate must
  // therefore give the area name, or the switch has no effect on it.
  EXPECT_NO_THROW(people::require_module_on(ws.core(), "social-media"));  // a key, not an area

  r = toggle("social-media", R"({"off":true,"actor_id":)" + text::int_to_text(pm) + "}");
  EXPECT_EQ(r.status, 403);
  EXPECT_EQ(error_message(r), "switching a module on or off is the CEO's action");
  // The route works the other way round from the gate: it knows keys, so the area name "social" is
  // an unknown module.
  r = toggle("social", R"({"off":true})");
  EXPECT_EQ(r.status, 404);
  EXPECT_EQ(error_message(r), "unknown module: social");
  // An array parses as JSON but is no request object, so it is refused as a bad request.
  EXPECT_EQ(toggle("social-media", "[]").status, 400);
  r = toggle("social-media", R"({"off":"yes"})");  // not a boolean: switched on, no actor needed
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["modules"][1]["switched_off"], false);
  EXPECT_NO_THROW(people::require_module_on(ws.core(), "social"));
}

// A switched-off module's refusal names it as the screens and the module list
// do, never by its key.
TEST(Modules, ARefusalNamesTheModuleAsTheScreensDo) {
  TestWorkspace ws;
  // Pairs of area and screen name. Four of the areas differ from the keys stored below: social,
  // orders, vendors and rnd.
  const std::pair<const char*, const char*> modules[] = {
      {"marketing", "Marketing"},
      {"social", "Social Media"},
      {"orders", "Orders & Sales"},
      {"production", "Production"},
      {"vendors", "Vendor Programme"},
      {"team-hiring", "Team & Hiring"},
      {"rnd", "R&D Lab"},
  };
  // Switches all seven off directly in the table, by key, without going through the route or
  // needing an actor. OR REPLACE lets this work whether or not a row for the key exists already.
  ws.core().db.exec(
      "INSERT OR REPLACE INTO module_settings (key, switched_off) VALUES ('marketing', 1), "
      "('social-media', 1), ('orders-sales', 1), ('production', 1), ('vendor-programme', 1), "
      "('team-hiring', 1), ('rnd-lab', 1)");
  for (const auto& [area, name] : modules) {
    // Adds the area to the failure message, since the checks below are the same for each module.
    SCOPED_TRACE(area);
    auto reply = failure_reply([&] { people::require_module_on(ws.core(), area); });
    EXPECT_EQ(reply.status, 403);
    EXPECT_EQ(error_code(reply), "module_switched_off");
    EXPECT_EQ(error_message(reply),
              std::string(name) +
                  " is switched off for this workspace. Switch it back on from the Modules "
                  "screen — your data is kept, and switching off is not a cancellation.");
  }
}
