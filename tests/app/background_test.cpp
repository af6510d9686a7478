// The background tick and its bridge-poll back-off, the thread group that
// stops together at exit, and a design job run end to end: queued through the
// request driver, run by the program's own background threads on the stand-in
// engine, read back through the driver.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ai/jobs.hpp"
#include "generated/app_version.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "setup/setup_app.hpp"
#include "sidecar/background_threads.hpp"
#include "sidecar/background_tick.hpp"
#include "sidecar/sidecar_state.hpp"
#include "standin_engine.hpp"
#include "support/bridge_standin.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::EnvVar;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::wait_for;
using namespace std::chrono_literals;

TEST(BridgePollBackoff, SkipsOneTwoFourFourCyclesAfterErrorsInARow) {
  // Errors in cycles 1, 3 and 6, none in 11: polls in 1, 3, 6, 11, 12.
  sidecar::BridgePollBackoff backoff;
  std::vector<int> polled;
  for (int cycle = 1; cycle <= 12; ++cycle) {
    if (!backoff.take_turn()) continue;
    polled.push_back(cycle);
    backoff.record(cycle == 1 || cycle == 3 || cycle == 6);
  }
  EXPECT_EQ(polled, (std::vector<int>{1, 3, 6, 11, 12}));

  // Error after error: the fourth and later keep skipping four.
  sidecar::BridgePollBackoff failing;
  polled.clear();
  for (int cycle = 1; cycle <= 22; ++cycle) {
    if (!failing.take_turn()) continue;
    polled.push_back(cycle);
    failing.record(true);
  }
  EXPECT_EQ(polled, (std::vector<int>{1, 3, 6, 11, 16, 21}));
}

class Tick : public ::testing::Test {
 protected:
  TestWorkspace ws;
  std::atomic<int> syncs{0};
  std::vector<int> polled;
  int cycle_no = 0;
  sidecar::TickOptions options = [this] {
    sidecar::TickOptions o = sidecar::default_tick_options();
    o.routes.dispatch_sync = [this](SharedCore&) { ++syncs; };
    // The program's own poll, counted.
    o.routes.bridge_poll = [this, poll = o.routes.bridge_poll](SharedCore& core) {
      polled.push_back(cycle_no);
      return poll(core);
    };
    return o;
  }();

  // The maker's service out of reach: every bridge poll answers with an error.
  void SetUp() override { ws.core().service = loomaris::testing::unreachable_service(); }

  std::optional<std::string> setting(const char* key) {
    return ws.core().db.query_opt_text("SELECT value FROM app_settings WHERE key = ?1", key);
  }
};

TEST_F(Tick, EachCyclePostsTheRoutesAndBacksOffTheBridgePoll) {
  EXPECT_EQ(options.app_version, std::string(kAppVersion));
  sidecar::BridgePollBackoff backoff;
  for (cycle_no = 1; cycle_no <= 12; ++cycle_no)
    sidecar::run_tick_cycle(ws.shared(), options, backoff);
  EXPECT_EQ(syncs.load(), 12);
  EXPECT_EQ(polled, (std::vector<int>{1, 3, 6, 11}));
  // The update check ran with the program's version (it has no transport
  // here, so it only records its attempt).
  EXPECT_TRUE(setting("update.last_attempt_at"));
  EXPECT_EQ(ws.call("GET", "/api/v1/updates?app_version=" + options.app_version).body["current"],
            options.app_version);
}

TEST_F(Tick, SignInOnRefusesTheUpdateCheckWhileTheBridgePollRuns) {
  ws.core().db.execute("INSERT INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  sidecar::BridgePollBackoff backoff;
  cycle_no = 1;
  sidecar::run_tick_cycle(ws.shared(), options, backoff);
  EXPECT_FALSE(setting("update.last_attempt_at"));
  EXPECT_EQ(polled, (std::vector<int>{1}));
}

TEST_F(Tick, ThreadWaitsFirstThenCyclesUntilStopped) {
  options.timings = {100ms, 20ms};
  options.routes.bridge_poll = nullptr;
  auto stop = std::make_shared<sidecar::StopSignal>();
  auto start = std::chrono::steady_clock::now();
  std::thread tick(sidecar::run_background_sync, ws.shared(), options, stop);
  ASSERT_TRUE(wait_for([&] { return syncs.load() >= 1; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_TRUE(wait_for([&] { return syncs.load() >= 4; }));
  auto stopping = std::chrono::steady_clock::now();
  stop->raise();
  tick.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 200ms);
}

TEST(BackgroundThreadGroup, StopWaitsBoundedThenLetsABusyThreadGo) {
  sidecar::BackgroundThreads group;
  std::atomic<bool> quick_ended{false};
  auto release = std::make_shared<sidecar::StopSignal>();
  group.start([&, stop = group.stop_signal()] {
    while (!stop->wait_for(1h)) {
    }
    quick_ended = true;
  });
  // Stands for a request to the maker's service that takes its time.
  group.start([release] { release->wait_for(10s); });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(group.stop(200ms));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_TRUE(quick_ended.load());
  release->raise();
  // Stopped before: no second wait.
  start = std::chrono::steady_clock::now();
  group.stop(5s);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
}

// The program's own start with its own waits: however the engine stands, the
// threads end as soon as the exit asks, well inside the exit's bound.
TEST(BackgroundThreadGroup, TheProgramsThreadsStopAtOnceWithTheirOwnWaits) {
  const struct {
    const char* name;
    std::string engine;
  } cases[] = {
      // The supervisor backs off after a start that fails.
      {"an engine that cannot start", "/nonexistent/ai_engine"},
      // It watches a running engine and would wait before a restart.
      {"a running engine", loomaris::testing::kStandinEngine},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    EnvVar engine("LOOMARIS_SIDECAR", c.engine);
    app::SetupOptions setup;
    setup.resolve_workspace = [ws = dir.path() / "ws"] { return ws; };
    app::AppState state = app::setup_app(setup);
    app::BackgroundOptions background;
    background.tick.timings = {1h, 1h};  // no update check against the real host
    app::start_background_threads(state, background);
    // The supervisor has reached its wait: a status, or a connected engine.
    EXPECT_TRUE(wait_for(
        [&] {
          return state.sidecar->running.load() || sidecar::sidecar_last_error(*state.sidecar);
        },
        10s));
    std::this_thread::sleep_for(100ms);
    auto stopping = std::chrono::steady_clock::now();
    EXPECT_TRUE(app::stop_background_threads(state, 3s));
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 700ms);
  }
}

// One request line through the driver on `ws`; the reply line as a tree.
Json driver(const fs::path& ws, const Json& request) {
  int status = -1;
  std::string out = loomaris::testing::run_command(
      "printf '%s\\n' " + loomaris::testing::shell_quote(json::to_compact(request)) + " | " +
          std::string(LOOMARIS_BIN_DIR) + "/loomaris-api " +
          loomaris::testing::shell_quote(ws.string()),
      &status);
  EXPECT_EQ(status, 0) << out;
  return json::parse_strict(out.substr(0, out.find('\n')));
}

TEST(BackgroundThreadGroup, DesignJobEndToEndThroughTheDriver) {
  TempDir dir;
  fs::path ws = dir.path() / "ws";
  Json queued = driver(
      ws, {{"method", "POST"},
           {"path", "/api/v1/jobs"},
           {"body",
            {{"kind", "design"},
             {"core", "LMR\u00b7D1"},
             {"payload", {{"prompt", "a blue panjabi"}, {"width", 640}, {"height", 512}}}}}});
  ASSERT_EQ(queued["status"], 201) << queued;
  int64_t id = queued["body"]["id"];
  fs::path out = queued["body"]["payload"]["output_path"].get<std::string>();
  EXPECT_EQ(out.parent_path(), ws / "generations");

  // The program's own start: set-up hook, then its three background threads.
  EnvVar engine("LOOMARIS_SIDECAR", loomaris::testing::kStandinEngine);
  app::SetupOptions setup;
  setup.resolve_workspace = [ws] { return ws; };
  app::AppState state = app::setup_app(setup);
  state.sidecar->timings = {20ms, 100ms, 50ms, 100ms, 200ms, 50ms};
  app::BackgroundOptions background;
  background.worker.timings = {20ms, 50ms, 10'000ms};
  background.tick.timings = {1h, 1h};  // no update check against the real host
  app::start_background_threads(state, background);
  EXPECT_TRUE(wait_for(
      [&] {
        return state.core->with_lock(
            [&](CoreState& c) { return ai::get_job(c.db, id)->status == ai::kJobDone; });
      },
      10s));
  auto stopping = std::chrono::steady_clock::now();
  EXPECT_TRUE(app::stop_background_threads(state, 3s));
  EXPECT_LT(std::chrono::steady_clock::now() - stopping, 2s);
  EXPECT_FALSE(state.sidecar->running.load());

  Json done = driver(ws, {{"method", "GET"}, {"path", "/api/v1/jobs/" + std::to_string(id)}});
  EXPECT_EQ(done["body"]["status"], "done");
  EXPECT_EQ(done["body"]["result"]["output"], out.string());
  EXPECT_EQ(loomaris::testing::png_size(out), "640x512");
}

}  // namespace
}  // namespace loomaris
