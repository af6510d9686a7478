// The vendor directory sync against a loopback stand-in of the maker's
// service: directory vendors written in and unlisted again, local vendors
// left alone, every failure class answered before any write, and the rest of
// the interface answering while the service stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/licence_standin.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

using namespace std::chrono_literals;
using testing::error_code;
using testing::error_message;

std::string sqlite(const testing::TestWorkspace& ws, const std::string& sql) {
  return testing::workspace_sqlite(ws.dir(), sql);
}

class DirectorySync : public ::testing::Test {
 protected:
  static testing::LicenceStandin& standin() {
    static testing::LicenceStandin s;
    return s;
  }

  testing::TestWorkspace ws;

  void SetUp() override {
    ASSERT_TRUE(standin().started());
    standin().reset();
    service::HttpTransportLimits limits;
    // This is well above the 1500 ms stall scripted in the last test, so that sync ends with a
    // reply and not with a timeout.
    limits.read_stall = 5000ms;
    ws.core().service = standin().transport(limits);
  }

  ApiReply sync() { return ws.call("POST", "/api/v1/vendors/sync"); }

  std::string vendors_table() {
    // quote() prints a missing value as NULL and a text within quotes, so the two cannot be
    // confused. The kind is not quoted, so the local vendor's missing one shows as nothing between
    // the bars.
    return sqlite(ws,
                  "SELECT id, name, kind, stage, source, quote(service_id), quote(city), "
                  "quote(sample_cost), blacklisted FROM vendors ORDER BY id");
  }
};

// The extra members are merged last, so they can add to the three basic ones or replace them.
Json directory_vendor(int64_t id, const std::string& name, Json extra = Json::object()) {
  Json v = {{"id", id}, {"type", "factory"}, {"business_name", name}};
  v.update(extra);
  return v;
}

TEST_F(DirectorySync, UpsertsUnlistsAndListsAgain) {
  // This local vendor shares its name with directory vendor 11 but must stay a row of its own: the
  // sync must not match by name.
  ASSERT_EQ(ws.call("POST", "/api/v1/vendors", Json{{"name", "Rupa Knit"}}).status, 201);
  // Vendor 12 comes twice and the later entry wins. The entries also carry a city to trim, a blank
  // city that must not be stored as text, and a member the sync does not know and must tolerate.
  standin().directory({directory_vendor(11, "Rupa Knit",
                                        {{"city", "  Dhaka "},
                                         {"sample_cost", 120000},
                                         {"applicant_name", "Ayesha"},
                                         {"later_member", {1, 2}}}),
                       directory_vendor(12, " Padma Prints ", {{"city", "   "}}),
                       directory_vendor(12, "Padma Prints Ltd")});
  ApiReply first = sync();
  ASSERT_EQ(first.status, 200) << first.body.dump();
  // This counts directory entries, not rows: three entries, two of them for vendor 12, leave two
  // service rows.
  EXPECT_EQ(first.body["synced"], 3);
  EXPECT_EQ(first.body["unlisted"], 0);
  ASSERT_EQ(first.body["vendors"].size(), 3u);
  EXPECT_EQ(first.body["vendors"][0]["name"], "Padma Prints Ltd");
  EXPECT_EQ(vendors_table(),
            "1|Rupa Knit||new|local|NULL|NULL|NULL|0\n"
            "2|Rupa Knit|factory|approved|service|11|'Dhaka'|120000|0\n"
            "3|Padma Prints Ltd|factory|approved|service|12|NULL|NULL|0\n");
  // DISTINCT folds equal times into one line, so the length check also proves that both service
  // rows carry the same time; two different times would give 42 characters.
  std::string synced_at = sqlite(ws, "SELECT DISTINCT synced_at FROM vendors WHERE id > 1");
  EXPECT_EQ(synced_at.size(), 21u) << synced_at;  // 2026-02-01T09:00:00Z and a newline
  EXPECT_EQ(synced_at[10], 'T');

  // Vendor 12 leaves the directory; vendor 11 is blacklisted here meanwhile.
  ws.core().db.execute("UPDATE vendors SET blacklisted = 1 WHERE id = 2");
  // Vendor 11 now comes without its city and cost, so both go back to NULL, while the blacklisting
  // set here survives the sync.
  standin().directory(Json::array({directory_vendor(11, "Rupa Knit")}));
  ApiReply second = sync();
  ASSERT_EQ(second.status, 200) << second.body.dump();
  EXPECT_EQ(second.body["synced"], 1);
  EXPECT_EQ(second.body["unlisted"], 1);
  EXPECT_EQ(second.body["vendors"].size(), 2u);
  EXPECT_EQ(vendors_table(),
            "1|Rupa Knit||new|local|NULL|NULL|NULL|0\n"
            "2|Rupa Knit|factory|approved|service|11|NULL|NULL|1\n"
            "3|Padma Prints Ltd|factory|unlisted|service|12|NULL|NULL|0\n");

  // Listed again: the same row comes back approved; an empty directory unlists both.
  standin().directory(Json::array({directory_vendor(12, "Padma Prints Ltd")}));
  // Vendor 11 is missing this time, so it is the one unlisted as vendor 12 returns.
  EXPECT_EQ(sync().body["unlisted"], 1);
  EXPECT_EQ(sqlite(ws, "SELECT id, stage FROM vendors WHERE source = 'service' ORDER BY id"),
            "2|unlisted\n3|approved\n");
  standin().directory(Json::array());
  ApiReply empty = sync();
  EXPECT_EQ(empty.body["synced"], 0);
  // Only vendor 12 was still listed, so the run counts one although two rows are unlisted
  // afterwards.
  EXPECT_EQ(empty.body["unlisted"], 1);
  EXPECT_EQ(sqlite(ws, "SELECT count(*) FROM vendors WHERE stage = 'unlisted'"), "2\n");
  EXPECT_EQ(standin().requests_to("/api/licence/vendor-directory").at(0)["body"], Json::object());
}

// The cases share one workspace that starts without vendors, so the single count after the loop
// shows that none of them wrote a row.
TEST_F(DirectorySync, FailuresAnswerBeforeAnyWrite) {
  standin().directory(Json::array({directory_vendor(11, "Rupa Knit")}));
  struct Case {
    Json step;
    uint16_t status;
    std::string code;
    std::string message;  // its beginning
  } cases[] = {
      {{{"status", 403}, {"json", {{"error", "licence_revoked"}, {"message", "revoked"}}}},
       403,
       "licence_revoked",
       "revoked"},
      {{{"status", 500}, {"body", "<html>down</html>"}},
       500,
       "unknown_error",
       "licence service error"},
      {{{"status", 200}, {"json", {{"vendors", Json::array({{{"id", 3}, {"type", "f"}}})}}}},
       502,
       "licence_service_protocol",
       "unparseable success body: missing field `business_name`"},
      {{{"status", 200},
        {"json", {{"vendors", Json::array({directory_vendor(3, "A", {{"city", nullptr}})})}}}},
       502,
       "licence_service_protocol",
       "unparseable success body: invalid type: null"},
      {{{"status", 200}, {"json", {{"vendors", nullptr}}}},
       502,
       "licence_service_protocol",
       "unparseable success body: "},
      {{{"drop", true}}, 503, "licence_service_unreachable", ""},
      {{{"redirect", standin().base() + "/api/licence/vendor-directory?token=secret"}},
       503,
       "licence_service_unreachable",
       "redirect refused"},
  };
  for (const Case& c : cases) {
    standin().script("directory", Json::array({c.step}));
    ApiReply reply = sync();
    EXPECT_EQ(reply.status, c.status) << c.step.dump();
    EXPECT_EQ(error_code(reply), c.code) << c.step.dump();
    // rfind from position 0 tests for a prefix, so the empty message of the dropped connection
    // accepts whatever text comes back.
    EXPECT_EQ(error_message(reply).rfind(c.message, 0), 0u) << error_message(reply);
    // The refused redirect has this word in its address, and the message shown to the user must
    // not repeat it.
    EXPECT_EQ(error_message(reply).find("secret"), std::string::npos);
  }
  EXPECT_EQ(sqlite(ws, "SELECT count(*) FROM vendors"), "0\n");

  // A null service stands for a build without the connection, which has an error code of its own,
  // apart from a service that cannot be reached.
  ws.core().service = nullptr;
  ApiReply none = sync();
  EXPECT_EQ(none.status, 503);
  EXPECT_EQ(error_code(none), "licence_service_unconfigured");
  EXPECT_EQ(error_message(none),
            "this build has no licence-service connection; vendor directory sync is unavailable");
}

// A write that fails part way leaves the table as the last run left it: no
// half-written directory, and nothing unlisted by a run that did not finish.
TEST_F(DirectorySync, AFailedWriteLeavesTheTableAsItWas) {
  standin().directory(Json::array({directory_vendor(11, "Rupa Knit")}));
  ASSERT_EQ(sync().status, 200);
  const std::string before = vendors_table();
  // The trigger refuses only the vendor named Boom. Padma Prints comes before it in the directory,
  // so the failure can strike after a row has been written, and that row must be undone. Vendor 11
  // is absent from this directory, so the comparison would also reveal an unlisting left behind.
  ws.core().db.exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON vendors WHEN NEW.name = 'Boom' "
      "BEGIN SELECT RAISE(ABORT, 'boom refused'); END");
  standin().directory(
      Json::array({directory_vendor(12, "Padma Prints"), directory_vendor(13, "Boom")}));
  ApiReply failed = sync();
  EXPECT_EQ(failed.status, 409) << failed.body.dump();
  EXPECT_NE(error_message(failed).find("boom refused"), std::string::npos);
  EXPECT_EQ(vendors_table(), before);
}

TEST_F(DirectorySync, TheInterfaceAnswersWhileTheServiceStalls) {
  standin().directory(Json::array({directory_vendor(11, "Rupa Knit")}));
  standin().script("directory", Json::array({{{"stall_ms", 1500}}}));
  auto start = std::chrono::steady_clock::now();
  // The async policy forces a second thread; a deferred call would not start until get() and
  // nothing would be stalled.
  std::future<ApiReply> stalled = std::async(std::launch::async, [&] { return sync(); });
  // Gives the sync time to reach the service and begin waiting before the list is asked for.
  std::this_thread::sleep_for(200ms);
  ApiReply listed = ws.call("GET", "/api/v1/vendors");
  auto answered_after = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(listed.status, 200);
  // The clock started before the 200 ms sleep, so the list has about 800 ms to answer and must do
  // so well before the 1500 ms stall is over.
  EXPECT_LT(answered_after, 1000ms);
  // The sync must still be pending here; otherwise the list could have been answered after the
  // stall rather than during it.
  EXPECT_EQ(stalled.wait_for(0ms), std::future_status::timeout);
  ApiReply synced = stalled.get();
  EXPECT_EQ(synced.status, 200);
  EXPECT_EQ(synced.body["synced"], 1);
}

}  // namespace
}  // namespace loomaris
