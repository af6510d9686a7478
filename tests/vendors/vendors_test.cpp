// Vendors and their quality events through the router: the four requests, the
// blacklist on the second fail, and every refusal; what was stored is read
// back with the sqlite3 shell.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"
#include "vendors/quality.hpp"
#include "vendors/vendors.hpp"

namespace loomaris {
namespace {

using testing::error_code;
using testing::error_message;

// The sqlite3 shell's output for `sql` on the workspace's database.
std::string sqlite(const testing::TestWorkspace& ws, const std::string& sql) {
  // Standard error is folded into the output, so a complaint from the shell shows up in the
  // compared text, and an expected "" means the statement printed nothing at all. The shell runs
  // as a process of its own and therefore sees only what the workspace has committed. Both the
  // path and the SQL are quoted because the command goes through a shell.
  return testing::run_command("sqlite3 " +
                              testing::shell_quote((ws.dir() / "loomaris.db").string()) + " " +
                              testing::shell_quote(sql) + " 2>&1");
}

// Adds a vendor by name through the router and answers its id. The status is checked with EXPECT
// because gtest's ASSERT macros cannot be used in a function that returns a value; a refused
// request is therefore reported here, and a reply without an id yields 0.
int64_t add_vendor(testing::TestWorkspace& ws, const std::string& name) {
  auto reply = ws.call("POST", "/api/v1/vendors", Json{{"name", name}});
  EXPECT_EQ(reply.status, 201) << reply.body.dump();
  return reply.body.value("id", int64_t{0});
}

// Posts one quality event that carries nothing but its result. The reply is handed back unchecked,
// so the caller has to look at the status itself.
ApiReply record(testing::TestWorkspace& ws, int64_t vendor, const std::string& result) {
  return ws.call("POST", "/api/v1/vendors/" + std::to_string(vendor) + "/qc",
                 Json{{"result", result}});
}

TEST(Vendors, ALocalVendorTakesNameAndKindAndTheDefaults) {
  testing::TestWorkspace ws;
  auto reply = ws.call("POST", "/api/v1/vendors", Json{{"name", "Rupa Knit"}, {"kind", "factory"}});
  ASSERT_EQ(reply.status, 201);
  // The whole body is compared, so a field the request did not set must be present as an explicit
  // null; a missing or additional key fails the test as well.
  Json expected = {{"id", 1},
                   {"name", "Rupa Knit"},
                   {"kind", "factory"},
                   {"stage", "new"},
                   {"blacklisted", false},
                   {"source", "local"},
                   {"service_id", nullptr},
                   {"city", nullptr},
                   {"country", nullptr},
                   {"capabilities", nullptr},
                   {"capacity", nullptr},
                   {"sample_cost", nullptr},
                   {"rate", nullptr},
                   {"pay_basis", nullptr},
                   {"synced_at", nullptr}};
  Json got = reply.body;
  // The creation time differs from run to run, so only its presence and type are checked before it
  // is taken out of the copy.
  ASSERT_TRUE(got.contains("created_at") && got["created_at"].is_string());
  got.erase("created_at");
  EXPECT_EQ(got, expected);
  // The shell prints NULL as an empty column by default; quote() makes it the word NULL, which
  // tells it apart from an empty text.
  EXPECT_EQ(sqlite(ws,
                   "SELECT name, kind, stage, blacklisted, source, quote(service_id) "
                   "FROM vendors"),
            "Rupa Knit|factory|new|0|local|NULL\n");
}

TEST(Vendors, NameIsStoredAsSentAndOnlyATextIsAKind) {
  testing::TestWorkspace ws;
  // Each body is accepted with 201, and the cases differ only in what reaches the table. A kind of
  // 7 or null is stored as NULL, while the empty text stays an empty text and surrounding spaces
  // are kept.
  struct Case {
    Json body;
    std::string stored;  // quote(name) and quote(kind) as the shell shows them
  } cases[] = {
      {{{"name", "  Padma Prints  "}}, "'  Padma Prints  '|NULL"},
      {{{"name", "A"}, {"kind", 7}}, "'A'|NULL"},
      {{{"name", "B"}, {"kind", nullptr}}, "'B'|NULL"},
      {{{"name", "C"}, {"kind", ""}}, "'C'|''"},
      {{{"name", "D"}, {"kind", " printer "}}, "'D'|' printer '"},
  };
  for (const auto& c : cases) {
    auto reply = ws.call("POST", "/api/v1/vendors", c.body);
    ASSERT_EQ(reply.status, 201) << c.body.dump();
    int64_t id = reply.body["id"].get<int64_t>();
    EXPECT_EQ(
        sqlite(ws, "SELECT quote(name), quote(kind) FROM vendors WHERE id = " + std::to_string(id)),
        c.stored + "\n")
        << c.body.dump();
  }
}

TEST(Vendors, TheListLeavesOutUnlistedAndOrdersNamesByBytes) {
  testing::TestWorkspace ws;
  for (const char* name : {"alpha", "Zeta", "Mira", "beta"}) add_vendor(ws, name);
  // The list route has to be tested against a stage that a vendor added by name does not start
  // with ("new"), so the row is changed directly in the database.
  ws.core().db.execute("UPDATE vendors SET stage = 'unlisted', source = 'service' WHERE name = ?1",
                       "Mira");
  auto reply = ws.call("GET", "/api/v1/vendors");
  ASSERT_EQ(reply.status, 200);
  // The last check compares body_text byte for byte, so a reply without it must end the test here.
  ASSERT_TRUE(reply.has_body_text());
  std::vector<std::string> names;
  for (const auto& v : reply.body["vendors"]) names.push_back(v["name"].get<std::string>());
  // Capital Z is byte 90 and small a is byte 97, so "Zeta" comes before "alpha". An order that
  // ignored case would put it last.
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "beta"}));
  // The unlisted vendor stays loadable by id.
  auto mira = vendors::load_vendor(ws.core().db, 3);
  // The names were added to an empty table in the order alpha, Zeta, Mira, beta, which makes Mira
  // id 3.
  ASSERT_TRUE(mira);
  EXPECT_EQ(mira->stage, "unlisted");
  // The streamed list is the same text as the records' trees.
  Json tree = {{"vendors", Json::array()}};
  // The expected text is built the long way, one serialized record at a time, so key order,
  // spacing and vendor order of the streamed reply are all held to it.
  for (const auto& v : vendors::list_vendors(ws.core().db)) {
    tree["vendors"].push_back(vendors::serialize_vendor(v));
  }
  EXPECT_EQ(reply.body_text, json::to_compact(tree));
}

TEST(Vendors, AServiceVendorIsReadWithEveryColumn) {
  testing::TestWorkspace ws;
  // The row is written from outside the program, since the add request is not shown to take these
  // columns. The insert leaves out blacklisted and created_at; the first must still read back as
  // false.
  ASSERT_EQ(sqlite(ws,
                   "INSERT INTO vendors (id, name, kind, stage, source, service_id, city, "
                   "country, capabilities, capacity, sample_cost, rate, pay_basis, synced_at) "
                   "VALUES (40, 'Dhaka Denim', 'factory', 'approved', 'service', 9001, "
                   "'Dhaka', 'BD', 'denim', '20k/month', 1500, '3.20', 'per piece', "
                   "'2027-01-02T03:04:05Z')"),
            "");
  auto v = vendors::load_vendor(ws.core().db, 40);
  ASSERT_TRUE(v);
  Json got = vendors::serialize_vendor(*v);
  got.erase("created_at");
  // The sample cost comes back as a number and the rate as text, so "3.20" keeps its final zero.
  EXPECT_EQ(got, (Json{{"id", 40},
                       {"name", "Dhaka Denim"},
                       {"kind", "factory"},
                       {"stage", "approved"},
                       {"blacklisted", false},
                       {"source", "service"},
                       {"service_id", 9001},
                       {"city", "Dhaka"},
                       {"country", "BD"},
                       {"capabilities", "denim"},
                       {"capacity", "20k/month"},
                       {"sample_cost", 1500},
                       {"rate", "3.20"},
                       {"pay_basis", "per piece"},
                       {"synced_at", "2027-01-02T03:04:05Z"}}));
  // An id with no row gives an empty result; it does not throw.
  EXPECT_FALSE(vendors::load_vendor(ws.core().db, 41));
  // A stored value of the wrong type fails the read instead of being guessed at.
  sqlite(ws, "UPDATE vendors SET service_id = 'x' WHERE id = 40");
  // SQLite keeps 'x' as text even in an integer column, unless the table is STRICT. The read then
  // throws, and failure_reply turns that into the reply whose status is checked.
  EXPECT_EQ(testing::failure_reply([&] { vendors::load_vendor(ws.core().db, 40); }).status, 500);
}

TEST(VendorQc, TheFailThatMakesTwoBlacklistsOnce) {
  // What one posted result must answer: blacklisted_now speaks of this request alone, blacklisted
  // of the vendor after it. With three fails the count runs 1, 2, 3, blacklisted_now is true only
  // at 2, and blacklisted stays true from there on.
  struct Step {
    const char* result;
    int64_t fail_count;
    bool blacklisted_now;
    bool blacklisted;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"fail fail fail",
       {{"fail", 1, false, false}, {"fail", 2, true, true}, {"fail", 3, false, true}}},
      {"passes between do not offset",
       {{"pass", 0, false, false},
        {"fail", 1, false, false},
        {"pass", 1, false, false},
        {"fail", 2, true, true}}},
      {"a pass after the blacklist is kept and changes nothing",
       {{"fail", 1, false, false}, {"fail", 2, true, true}, {"pass", 2, false, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh workspace, because the closing queries count and read whole tables
    // without naming a vendor.
    testing::TestWorkspace ws;
    int64_t id = add_vendor(ws, "Meghna Sewing");
    for (const auto& s : c.steps) {
      auto reply = record(ws, id, s.result);
      ASSERT_EQ(reply.status, 200) << reply.body.dump();
      EXPECT_EQ(reply.body["fail_count"], s.fail_count);
      EXPECT_EQ(reply.body["blacklisted_now"], s.blacklisted_now);
      EXPECT_EQ(reply.body["vendor"]["blacklisted"], s.blacklisted);
      EXPECT_EQ(reply.body["vendor"]["id"], id);
    }
    // One row per step shows that events are still stored after the blacklist, such as the third
    // fail of the first case.
    EXPECT_EQ(sqlite(ws, "SELECT count(*) FROM vendor_qc_events"),
              std::to_string(c.steps.size()) + "\n");
    EXPECT_EQ(sqlite(ws, "SELECT blacklisted FROM vendors"),
              std::string(c.steps.back().blacklisted ? "1" : "0") + "\n");
  }
}

TEST(VendorQc, FailsOfEveryOriginCountTowardsTheRule) {
  // A fail production recorded earlier through the recorder counts like one posted here.
  testing::TestWorkspace ws;
  int64_t id = add_vendor(ws, "Karnaphuli Trims");
  // This call goes straight to the database connection, past the router. The posted fail that
  // follows must find it there: the count goes from 1 to 2 and the blacklist falls on the second.
  auto first = vendors::record_vendor_qc_event(
      ws.core().db, {.vendor_id = id, .result = vendors::QcResult::Fail, .note = "shade band"});
  EXPECT_EQ(first.fail_count, 1);
  EXPECT_FALSE(first.blacklisted_now);
  auto reply = record(ws, id, "fail");
  EXPECT_EQ(reply.body["fail_count"], 2);
  EXPECT_EQ(reply.body["blacklisted_now"], true);
}

TEST(VendorQc, TheHistoryIsNewestFirstWithItsFailCount) {
  testing::TestWorkspace ws;
  int64_t id = add_vendor(ws, "Rupa Knit");
  int64_t other = add_vendor(ws, "Other");
  // An event's style must exist or the foreign key refuses it, and the style in turn needs its
  // season, so the season goes in first.
  sqlite(ws,
         "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');"
         "INSERT INTO styles (id, season_id, code, name) VALUES (5, 1, 'PJ-01', 'Panjabi');");

  // A vendor without events is answered with an empty list and a zero count, unlike an unknown
  // vendor, which gets 404.
  auto empty = ws.call("GET", "/api/v1/vendors/" + std::to_string(id) + "/qc");
  ASSERT_EQ(empty.status, 200);
  EXPECT_EQ(empty.body_text, R"({"events":[],"fail_count":0})");

  auto path = "/api/v1/vendors/" + std::to_string(id) + "/qc";
  ASSERT_EQ(ws.call("POST", path,
                    Json{{"result", "fail"},
                         {"style_id", 5},
                         {"aql_level", "2.5"},
                         {"note", "<b>open seams</b>"}})
                .status,
            200);
  // This style id is text, the next is a fraction, and the last is 2^64 - 1, beyond the signed
  // 64-bit maximum of 9223372036854775807. All three events are accepted and stored without a
  // style.
  ASSERT_EQ(ws.call("POST", path, Json{{"result", "pass"}, {"style_id", "5"}}).status, 200);
  ASSERT_EQ(ws.call("POST", path, Json{{"result", "pass"}, {"style_id", 12.5}}).status, 200);
  ASSERT_EQ(
      ws.call("POST", path, Json{{"result", "pass"}, {"style_id", 18446744073709551615ull}}).status,
      200);
  // The other vendor's fail must appear neither in the list nor in the fail count read below,
  // which stays at 1.
  record(ws, other, "fail");

  auto reply = ws.call("GET", path);
  ASSERT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body["fail_count"], 1);
  const Json& events = reply.body["events"];
  // The size has to be certain before events[3] is read, since indexing a const JSON array past
  // its end is undefined.
  ASSERT_EQ(events.size(), 4u);
  std::vector<int64_t> ids;
  for (const auto& e : events) ids.push_back(e["id"].get<int64_t>());
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 3, 2, 1}));
  Json oldest = events[3];
  oldest.erase("created_at");
  EXPECT_EQ(oldest, (Json{{"id", 1},
                          {"vendor_id", id},
                          {"style_id", 5},
                          {"result", "fail"},
                          {"aql_level", "2.5"},
                          {"note", "<b>open seams</b>"}}));
  // Anything but a fitting JSON integer names no style.
  EXPECT_EQ(sqlite(ws, "SELECT id, quote(style_id) FROM vendor_qc_events WHERE vendor_id = " +
                           std::to_string(id) + " ORDER BY id"),
            "1|5\n2|NULL\n3|NULL\n4|NULL\n");
}

TEST(VendorRefusals, EachIsAnsweredAndNothingIsWritten) {
  testing::TestWorkspace ws;
  int64_t id = add_vendor(ws, "Rupa Knit");
  std::string qc = "/api/v1/vendors/" + std::to_string(id) + "/qc";
  // A body of nullopt sends no body at all, which is a different case from an empty array or
  // object. The last row passes the checks on its fields and is refused only by the database,
  // hence 409 and not 400.
  struct Case {
    const char* method;
    std::string path;
    std::optional<Json> body;
    uint16_t status;
    const char* code;
    std::string message;
  } cases[] = {
      {"POST", "/api/v1/vendors", std::nullopt, 400, "validation",
       "request body must be a JSON object"},
      {"POST", "/api/v1/vendors", Json::array(), 400, "validation",
       "request body must be a JSON object"},
      {"POST", "/api/v1/vendors", Json::object(), 400, "validation",
       "missing or empty field: name"},
      {"POST", "/api/v1/vendors", Json{{"name", " \t "}}, 400, "validation",
       "missing or empty field: name"},
      {"POST", "/api/v1/vendors", Json{{"name", 3}}, 400, "validation",
       "missing or empty field: name"},
      {"POST", qc, Json{{"note", "x"}}, 400, "validation", "missing or empty field: result"},
      {"POST", qc, Json{{"result", ""}}, 400, "validation", "missing or empty field: result"},
      {"POST", qc, Json{{"result", "Fail"}}, 400, "validation",
       "field 'result' must be \"pass\" or \"fail\""},
      {"POST", qc, Json{{"result", "fail "}}, 400, "validation",
       "field 'result' must be \"pass\" or \"fail\""},
      {"POST", qc, Json{{"result", "ok"}}, 400, "validation",
       "field 'result' must be \"pass\" or \"fail\""},
      {"POST", qc, Json("fail"), 400, "validation", "request body must be a JSON object"},
      {"POST", "/api/v1/vendors/x1/qc", Json{{"result", "fail"}}, 400, "validation",
       "invalid id: x1"},
      {"GET", "/api/v1/vendors/+/qc", std::nullopt, 400, "validation", "invalid id: +"},
      {"POST", "/api/v1/vendors/99/qc", Json{{"result", "fail"}}, 404, "not_found",
       "vendor not found: id 99"},
      {"GET", "/api/v1/vendors/99/qc", std::nullopt, 404, "not_found", "vendor not found: id 99"},
      {"POST", qc, Json{{"result", "fail"}, {"style_id", 777}}, 409, "conflict",
       "conflicts with existing data: FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + (c.body ? c.body->dump() : "-"));
    auto reply = ws.call(c.method, c.path, c.body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(error_code(reply), c.code);
    EXPECT_EQ(error_message(reply), c.message);
  }
  // The shell prints one line per statement: the single vendor added at the top, and no event, not
  // even from the insert the foreign key turned down.
  EXPECT_EQ(sqlite(ws, "SELECT count(*) FROM vendors; SELECT count(*) FROM vendor_qc_events"),
            "1\n0\n");
}

TEST(VendorRefusals, ASwitchedOffModuleRefusesBothChangesButNotTheReads) {
  testing::TestWorkspace ws;
  int64_t id = add_vendor(ws, "Rupa Knit");
  // The vendor is added before the switch, because afterwards the add itself would be refused.
  ASSERT_EQ(ws.call("POST", "/api/v1/modules/vendor-programme/toggle", Json{{"off", true}}).status,
            200);
  std::string qc = "/api/v1/vendors/" + std::to_string(id) + "/qc";
  const std::string off =
      "Vendor Programme is switched off for this workspace. Switch it back on from the Modules "
      "screen — your data is kept, and switching off is not a cancellation.";
  // Both bodies would be accepted with the module on, so the 403 can only come from the switch.
  for (const auto& [path, body] : {std::pair{std::string("/api/v1/vendors"), Json{{"name", "B"}}},
                                   std::pair{qc, Json{{"result", "fail"}}}}) {
    auto reply = ws.call("POST", path, body);
    EXPECT_EQ(reply.status, 403) << path;
    EXPECT_EQ(error_code(reply), "module_switched_off");
    EXPECT_EQ(error_message(reply), off);
  }
  // The body is checked before the gate, the name after it.
  EXPECT_EQ(error_code(ws.call("POST", "/api/v1/vendors")), "validation");
  // With the module on, this same empty object is answered with "missing or empty field: name".
  EXPECT_EQ(error_code(ws.call("POST", "/api/v1/vendors", Json::object())), "module_switched_off");
  EXPECT_EQ(ws.call("GET", "/api/v1/vendors").status, 200);
  EXPECT_EQ(ws.call("GET", qc).status, 200);
  EXPECT_EQ(sqlite(ws, "SELECT count(*) FROM vendors; SELECT count(*) FROM vendor_qc_events"),
            "1\n0\n");
}

}  // namespace
}  // namespace loomaris
