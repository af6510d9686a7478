// The update check against a stand-in transport that knows which installers exist.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "text/number_text.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/update_check.hpp"
#include "workspace_test_util.hpp"

namespace loomaris::workspace {
namespace {

using loomaris::testing::TestWorkspace;

// Answers HEAD with 200 for the versions it holds, the given status for
// others, and no reply for the versions marked unreachable.
class StandInHost : public service::ServiceTransport {
 public:
  std::set<std::string> present;
  std::set<std::string> unreachable;
  uint16_t other_status = 404;
  std::vector<std::string> probed;
  std::function<void()> on_probe;  // runs inside every probe

  service::ServiceResult<uint16_t> head(const std::string& url) override {
    if (on_probe) on_probe();
    const std::string prefix = "https://downloads.loomaris.invalid/Loomaris-Setup-";
    EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
    std::string version = url.substr(prefix.size(), url.size() - prefix.size() - 4);
    probed.push_back(version);
    if (unreachable.count(version)) return service::ServiceError::unreachable("no route to host");
    return present.count(version) ? uint16_t{200} : other_status;
  }
  service::ServiceResult<service::ServiceReply> get(const std::string&) override { return fail(); }
  service::ServiceResult<service::ServiceReply> post_json(const std::string&,
                                                          const Json&) override {
    return fail();
  }
  service::ServiceResult<service::ServiceReply> post_bytes(const std::string&, const std::string&,
                                                           const std::string&) override {
    return fail();
  }

 private:
  static service::ServiceError fail() {
    ADD_FAILURE() << "only HEAD is used";
    return service::ServiceError::unreachable("unused");
  }
};

struct UpdateWorkspace {
  TestWorkspace ws;
  std::shared_ptr<StandInHost> host = std::make_shared<StandInHost>();
  UpdateWorkspace() { ws.core().service = host; }
  Json check(const Json& body) {
    ApiReply r = ws.call("POST", "/api/v1/updates/check", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body;
  }
  Json state(const std::string& query) { return ws.call("GET", "/api/v1/updates?" + query).body; }
  // The stored text, whatever the key's type (an unset key has none).
  std::optional<std::string> setting(const std::string& key) {
    return ws.core().db.query_opt_text("SELECT value FROM app_settings WHERE key = ?1", key);
  }
};

TEST(UpdateCheck, ParsesVersions) {
  for (const char* ok : {"1.1.8", "v1.1.8", "vv1.1.8", "1.1", "+1.2.3", " 1.2.3 ", "01.002.3",
                         "18446744073709551615.0"}) {
    EXPECT_TRUE(parse_version_numbers(ok)) << ok;
  }
  for (const char* bad : {"1", "1.2.3.4", "1..2", "1.2.", "V1.2.3", "1.2.3-beta", "", "1.+2.3x",
                          "++1.2", "18446744073709551616.0", "unknown"}) {
    EXPECT_FALSE(parse_version_numbers(bad)) << bad;
  }
  EXPECT_EQ(version_text(*parse_version_numbers("v1.1")), "1.1.0");
  EXPECT_TRUE(collect_indexed_pairs(1, 2, 5, 4).empty());
}

TEST(UpdateCheck, WalksTheNineRuns) {
  UpdateWorkspace u;
  u.host->present = {"1.1.9", "1.1.10", "2.0.0", "1.1.12"};
  Json state = u.check(Json{{"app_version", "1.1.8"}});
  EXPECT_EQ(u.host->probed,
            (std::vector<std::string>{"1.1.9", "1.1.10", "1.1.11", "1.2.0", "1.3.0", "1.4.0",
                                      "1.5.0", "1.6.0", "1.7.0", "2.0.0", "2.0.1", "3.0.0"}));
  EXPECT_EQ(state,
            (Json{{"available", "2.0.0"},
                  {"current", "1.1.8"},
                  {"download_url", "https://downloads.loomaris.invalid/Loomaris-Setup-2.0.0.exe"},
                  {"last_checked_at", u.setting("update.last_ok_at").value()},
                  {"status", "update_available"}}));
  EXPECT_EQ(u.setting("update.available"), "2.0.0");
  EXPECT_EQ(u.setting("update.current"), "1.1.8");

  // Within six hours nothing is probed unless forced.
  u.host->probed.clear();
  EXPECT_EQ(u.check(Json{{"app_version", "1.1.8"}})["status"], "update_available");
  EXPECT_TRUE(u.host->probed.empty());
  u.host->present = {"1.1.10"};  // a gap hides every later patch
  state = u.check(Json{{"app_version", "1.1.8"}, {"force", true}});
  EXPECT_EQ(u.host->probed.size(), 9u);
  EXPECT_EQ(state["status"], "up_to_date");
  EXPECT_EQ(u.setting("update.available"), "");
}

// The stored attempt time decides whether an unforced check probes; an odd or
// extreme value (a restored workspace may carry one) never blocks checks.
TEST(UpdateCheck, ThrottleReadsTheStoredAttemptTime) {
  const int64_t now = unix_now_secs();
  struct Case {
    std::string stored;
    bool probes;
  };
  const std::vector<Case> cases = {
      {text::int_to_text(now - 60), false},
      {text::int_to_text(now + 3600), false},  // a clock set back: still within the throttle
      {text::int_to_text(now - 21'700), true},
      {"-9223372036854775808", true},
      {"not a number", true},
  };
  for (const Case& c : cases) {
    UpdateWorkspace u;
    u.ws.core().db.execute("INSERT INTO app_settings (key, value) VALUES (?1, ?2)",
                           "update.last_attempt_at", c.stored);
    u.check(Json{{"app_version", "1.1.8"}});
    EXPECT_EQ(!u.host->probed.empty(), c.probes) << c.stored;
  }
}

TEST(UpdateCheck, StoredOutcomeBelongsToTheVersionText) {
  UpdateWorkspace u;
  u.host->present = {"1.2.0"};
  EXPECT_EQ(u.check(Json{{"app_version", "v1.1.50"}})["available"], "1.2.0");
  EXPECT_EQ(u.host->probed.front(), "1.2.0");  // the first run is empty at patch 50
  EXPECT_EQ(u.setting("update.current"), "v1.1.50");
  EXPECT_EQ(u.state("app_version=v1.1.50&x=1")["status"], "update_available");
  EXPECT_EQ(u.state("x=1&app_version=v1.1.50")["available"], "1.2.0");
  Json other = u.state("app_version=1.1.50");
  EXPECT_EQ(other["status"], "up_to_date");
  EXPECT_EQ(other["available"], nullptr);
  EXPECT_EQ(u.state("x=1")["status"], "unknown");
  EXPECT_EQ(u.state("x=1")["current"], "");
}

TEST(UpdateCheck, BlankVersionsAndBadBodies) {
  UpdateWorkspace u;
  for (const Json& body :
       {Json::object(), Json{{"app_version", "   "}}, Json{{"app_version", 3}}}) {
    Json state = u.check(body);
    EXPECT_EQ(state["status"], "unknown");
    EXPECT_EQ(state["current"], "unknown");
  }
  EXPECT_EQ(u.ws.call("POST", "/api/v1/updates/check").body["status"], "unknown");
  EXPECT_TRUE(u.host->probed.empty());
  EXPECT_FALSE(u.setting("update.last_attempt_at"));
  ApiReply r = u.ws.call("POST", "/api/v1/updates/check", Json::array());
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.body["error"]["message"], "request body must be a JSON object");
}

TEST(UpdateCheck, UnreachableKeepsThePreviousOutcome) {
  UpdateWorkspace u;
  u.host->present = {"1.1.9"};
  EXPECT_EQ(u.check(Json{{"app_version", "1.1.8"}})["available"], "1.1.9");
  const auto last_ok = u.setting("update.last_ok_at");
  u.host->present = {"1.1.9", "1.1.10", "2.0.0"};
  u.host->unreachable = {"1.2.0"};
  Json state = u.check(Json{{"app_version", "1.1.8"}, {"force", true}});
  EXPECT_EQ(state["available"], "1.1.9");
  EXPECT_EQ(u.setting("update.available"), "1.1.9");
  EXPECT_EQ(u.setting("update.last_ok_at"), last_ok);

  u.ws.core().service.reset();  // no transport in this build
  EXPECT_EQ(u.check(Json{{"app_version", "1.1.8"}, {"force", true}})["available"], "1.1.9");
}

// A host that redirects every address (a captive portal, say) shows no update:
// redirects are not followed, and a redirect is not a 200.
TEST(UpdateCheck, RedirectsAreMissingInstallers) {
  UpdateWorkspace u;
  u.host->other_status = 302;
  Json state = u.check(Json{{"app_version", "1.1.8"}});
  EXPECT_EQ(state["status"], "up_to_date");
  EXPECT_EQ(u.host->probed.size(), 9u);
}

// Once the probes' time is used up the check stops as if the host were unreachable.
TEST(UpdateCheck, ProbesStopWhenTheirTimeIsUsedUp) {
  UpdateWorkspace u;
  u.host->present = {"1.1.9", "1.1.10", "1.1.11", "1.1.12", "1.1.13"};
  auto now = std::chrono::steady_clock::time_point{};
  UpdateProbeBudget budget;
  budget.total = std::chrono::seconds(30);
  budget.clock = [&] {
    now += std::chrono::seconds(5);  // each reading of the clock costs five seconds
    return now;
  };
  Json state = run_update_check(u.ws.shared(), "1.1.8", true, budget);
  EXPECT_EQ(u.host->probed.size(), 5u);
  EXPECT_EQ(state["status"], "unknown");
  EXPECT_FALSE(u.setting("update.available"));
  EXPECT_TRUE(u.setting("update.last_attempt_at"));
}

// Another request goes on while the probes wait for the network: the check
// holds the core lock only around its reads and writes.
TEST(UpdateCheck, TheProbesRunWithoutTheCoreLock) {
  UpdateWorkspace u;
  u.host->present = {"1.1.9"};
  int reads_meanwhile = 0;
  u.host->on_probe = [&] {
    // A detached thread with its own handle: were the lock held, it would
    // wait for it without holding this test up.
    auto got_in = std::make_shared<std::promise<int>>();
    std::future<int> other = got_in->get_future();
    std::thread([core = u.ws.shared(), got_in]() mutable {
      got_in->set_value(core.with_lock([](CoreState&) { return 1; }));
    }).detach();
    if (other.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
      reads_meanwhile += other.get();
    }
  };
  Json state = u.check({{"app_version", "1.1.8"}, {"force", true}});
  EXPECT_EQ(state["available"], "1.1.9");
  EXPECT_EQ(reads_meanwhile, static_cast<int>(u.host->probed.size()));
}

}  // namespace
}  // namespace loomaris::workspace
