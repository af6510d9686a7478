// The job worker and its cancel watcher against the stand-in engine under a
// real supervisor: a design job run to the end, every engine outcome, the
// attempt cap, the time-out, cancels while queued and while running, jobs left
// running by an earlier run, an AI edit through to the pack's cover, a row
// naming a file outside the workspace, and requests answered while the engine
// works.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>

#include "ai/jobs.hpp"
#include "api/open_workspace.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "sidecar/cancel_watcher.hpp"
#include "sidecar/job_worker.hpp"
#include "standin_engine.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::Engine;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::wait_for;
using sidecar::CycleOutcome;
using namespace std::chrono_literals;

using loomaris::testing::EnvVar;
using loomaris::testing::png_size;

class Worker : public ::testing::Test {
 protected:
  TempDir logs;
  EnvVar job_log{"STANDIN_JOB_LOG", (logs.path() / "jobs.log").string()};
  TestWorkspace ws;
  Engine engine;
  std::atomic<int> polls{0};
  sidecar::WorkerOptions options = [this] {
    sidecar::WorkerOptions o;
    o.timings = {20ms, 50ms, 10'000ms};
    o.routes.bridge_poll = [this](SharedCore&) {
      ++polls;
      return false;
    };
    return o;
  }();

  void SetUp() override { ASSERT_TRUE(engine.up()); }

  // A design job through the route; its reply body.
  Json queue(Json standin, Json payload = Json::object()) {
    payload["standin"] = std::move(standin);
    ApiReply r = ws.call("POST", "/api/v1/jobs",
                         Json{{"kind", "design"}, {"core", "LMR\u00b7D1"}, {"payload", payload}});
    EXPECT_EQ(r.status, 201) << r.body;
    return r.body;
  }
  Json job(int64_t id) { return ws.call("GET", "/api/v1/jobs/" + std::to_string(id)).body; }
  ApiReply cancel(int64_t id) {
    return ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel");
  }
  int64_t attempts(int64_t id) {
    return ws.shared().with_lock([&](CoreState& c) {
      return c.db.query_int64("SELECT attempts FROM jobs WHERE id = ?1", id);
    });
  }
  CycleOutcome cycle() { return sidecar::run_worker_cycle(ws.shared(), engine.state, options); }
  std::future<CycleOutcome> cycle_in_background() {
    return std::async(std::launch::async, [this] { return cycle(); });
  }
  static fs::path output_of(const Json& job) {
    return job["payload"]["output_path"].get<std::string>();
  }
};

TEST_F(Worker, DesignJobQueuedRunDone) {
  Json queued =
      queue(Json::object(), {{"prompt", "a polo shirt"}, {"width", 768}, {"height", 512}});
  int64_t id = queued["id"];
  EXPECT_EQ(cycle(), CycleOutcome::Done);
  Json done = job(id);
  EXPECT_EQ(done["status"], "done");
  EXPECT_EQ(done["result"], (Json{{"status", "done"}, {"output", output_of(queued).string()}}));
  EXPECT_EQ(png_size(output_of(queued)), "768x512");
  EXPECT_EQ(polls.load(), 1);
  // What the engine was sent: the job's core, id, kind and payload as stored.
  std::ifstream log(logs.path() / "jobs.log");
  std::string line;
  ASSERT_TRUE(std::getline(log, line));
  EXPECT_EQ(json::parse_strict(line), (Json{{"core", "LMR\u00b7D1"},
                                            {"job_id", id},
                                            {"kind", "design"},
                                            {"payload", queued["payload"]}}));
  EXPECT_EQ(cycle(), CycleOutcome::NothingQueued);
}

TEST_F(Worker, EachEngineOutcome) {
  const std::string sidecar_gone =
      "{\"code\":\"sidecar_gone\",\"message\":\"the AI sidecar exited\"}";
  struct Case {
    const char* outcome;
    CycleOutcome cycle;
    const char* status;
    Json result;  // as the job's reply shows it
    int64_t attempts;
    int polls;
    std::string log;  // after "... for job {id}: "
  } cases[] = {
      {"failed",
       CycleOutcome::Failed,
       "failed",
       {{"error", {{"code", "standin_failed"}, {"message", "the stand-in was told to fail"}}},
        {"status", "failed"}},
       0,
       1,
       ""},
      {"no_result", CycleOutcome::Failed, "failed", nullptr, 0, 1, ""},
      {"requeue", CycleOutcome::Requeued, "queued", {{"status", "requeue"}}, 1, 0, ""},
      {"error", CycleOutcome::Requeued, "queued", nullptr, 1, 0,
       "sidecar protocol error for job {}: "
       "{\"code\":\"standin_error\",\"message\":\"the stand-in engine broke\"}"},
      // The engine dies mid-job: its stand-in answer comes at once.
      {"crash", CycleOutcome::Requeued, "queued", nullptr, 1, 0,
       "sidecar protocol error for job {}: " + sidecar_gone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outcome);
    ASSERT_TRUE(engine.up());
    polls = 0;
    int64_t id = queue({{"outcome", c.outcome}})["id"];
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cycle(), c.cycle);
    std::string errors = ::testing::internal::GetCapturedStderr();
    Json now = job(id);
    EXPECT_EQ(now["status"], c.status);
    EXPECT_EQ(now["result"], c.result);
    EXPECT_EQ(attempts(id), c.attempts);
    EXPECT_EQ(polls.load(), c.polls);
    std::string expected = c.log;
    if (size_t at = expected.find("{}"); at != std::string::npos) {
      expected.replace(at, 2, std::to_string(id));
      EXPECT_NE(errors.find(expected + "\n"), std::string::npos) << errors;
    } else {
      EXPECT_EQ(errors, "");
    }
    cancel(id);  // out of the way of the next case
  }
  EXPECT_GE(engine.state->restarts.load(), 1u);
}

// The queue takes the oldest job first; one the engine cannot finish fails at
// the third run instead of blocking every newer job for good.
TEST_F(Worker, AttemptCapUnblocksTheQueue) {
  int64_t broken = queue({{"outcome", "error"}})["id"];
  int64_t next = queue(Json::object())["id"];
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cycle(), CycleOutcome::Requeued);
  EXPECT_EQ(cycle(), CycleOutcome::Requeued);
  EXPECT_EQ(job(next)["status"], "queued");
  EXPECT_EQ(cycle(), CycleOutcome::GaveUp);
  (void)::testing::internal::GetCapturedStderr();
  Json failed = job(broken);
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(
      failed["result"],
      (Json{{"attempts", 3},
            {"error", {{"code", "standin_error"}, {"message", "the stand-in engine broke"}}}}));
  EXPECT_EQ(cycle(), CycleOutcome::Done);
  EXPECT_EQ(job(next)["status"], "done");
}

TEST_F(Worker, TimeOutRequeuesAndRestartsTheEngine) {
  options.timings.execute_timeout = 300ms;
  int64_t id = queue({{"outcome", "silent"}})["id"];
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(cycle(), CycleOutcome::Requeued);
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("sidecar call failed for job " + std::to_string(id) +
                        ": sidecar call timed out\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(job(id)["status"], "queued");
  EXPECT_EQ(attempts(id), 1);
  EXPECT_TRUE(wait_for([&] { return engine.state->restarts.load() == 1; }));
}

TEST_F(Worker, CancelWhileQueuedIsNeverRun) {
  Json queued = queue(Json::object());
  EXPECT_EQ(cancel(queued["id"]).body["job"]["status"], "cancelled");
  EXPECT_EQ(cycle(), CycleOutcome::NothingQueued);
  EXPECT_FALSE(fs::exists(output_of(queued)));
  EXPECT_FALSE(fs::exists(logs.path() / "jobs.log"));
}

// The cancel route marks the job and removes its picture; the watcher sees the
// status and has the engine killed, so the cycle ends long before the engine
// would have; the engine's outcome is dropped.
TEST_F(Worker, CancelWhileRunningStopsTheEngine) {
  Json queued = queue({{"delay_ms", 8000}});
  int64_t id = queued["id"];
  fs::path out = output_of(queued);
  auto start = std::chrono::steady_clock::now();
  std::future<CycleOutcome> running = cycle_in_background();
  ASSERT_TRUE(wait_for([&] { return fs::exists(out) && job(id)["status"] == "running"; }));
  ApiReply r = cancel(id);
  EXPECT_EQ(r.body["job"]["status"], "cancelled");
  EXPECT_FALSE(fs::exists(out));
  ASSERT_EQ(running.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(running.get(), CycleOutcome::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_TRUE(wait_for([&] { return engine.state->restarts.load() == 1; }));
  Json now = job(id);
  EXPECT_EQ(now["status"], "cancelled");
  EXPECT_EQ(now["result"]["error"]["code"], "cancelled");
  EXPECT_EQ(polls.load(), 1);
  EXPECT_EQ(attempts(id), 0);
}

// A cancel that does not go through the route (the web bridge's cancel sync
// marks the row alone): the worker removes the picture once the engine ends.
TEST_F(Worker, CancelElsewhereLeavesTheCleanUpToTheWorker) {
  Json queued = queue({{"delay_ms", 8000}});
  int64_t id = queued["id"];
  std::future<CycleOutcome> running = cycle_in_background();
  ASSERT_TRUE(
      wait_for([&] { return fs::exists(output_of(queued)) && job(id)["status"] == "running"; }));
  ws.shared().with_lock([&](CoreState& c) { return ai::cancel_job(c.db, id); });
  EXPECT_TRUE(fs::exists(output_of(queued)));
  ASSERT_EQ(running.wait_for(3s), std::future_status::ready);
  EXPECT_EQ(running.get(), CycleOutcome::Cancelled);
  EXPECT_FALSE(fs::exists(output_of(queued)));
}

// From the Lab's AI edit request to the pack's cover: the engine writes the
// edit's picture into the generations folder and the link registers it.
TEST_F(Worker, AnAiEditRunsAndBecomesThePacksCover) {
  ws.core().db.exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027')");
  ws.core().db.exec("INSERT INTO styles (season_id, code, name) VALUES (1, 'TEE-1', 'Boxy Tee')");
  ApiReply pack = ws.call("POST", "/api/v1/styles/1/tech-pack", Json::object());
  ASSERT_EQ(pack.status, 201) << pack.body;
  const std::string pack_path =
      "/api/v1/tech-packs/" + std::to_string(pack.body["id"].get<int64_t>());
  ApiReply edit = ws.call("POST", pack_path + "/ai-edit", Json{{"instruction", "longer sleeves"}});
  ASSERT_EQ(edit.status, 201) << edit.body;
  const int64_t id = edit.body["job"]["id"];
  const fs::path output = output_of(edit.body["job"]);
  EXPECT_EQ(output.parent_path(), ws.dir() / "generations");

  EXPECT_EQ(cycle(), CycleOutcome::Done);
  EXPECT_EQ(job(id)["status"], "done");
  EXPECT_FALSE(png_size(output).empty());

  ApiReply linked =
      ws.call("POST", pack_path + "/assets", Json{{"job_id", id}, {"role", "cover_render"}});
  ASSERT_EQ(linked.status, 201) << linked.body;
  ASSERT_EQ(linked.body["assets"].size(), 1u);
  EXPECT_EQ(linked.body["assets"][0]["path"], output.string());
  EXPECT_EQ(linked.body["assets"][0]["role"], "cover_render");
}

// A row whose picture would be written outside the workspace (an edited
// database, a crafted backup) fails without a run: the engine never hears of
// it, the web bridge is told at once, and the queue moves on.
TEST_F(Worker, ARowNamingAFileOutsideFailsWithoutARun) {
  TempDir elsewhere;
  const fs::path victim = elsewhere.path() / "victim.png";
  std::ofstream(victim) << "keep";
  const int64_t crafted = queue(Json::object())["id"];
  ws.shared().with_lock([&](CoreState& c) {
    return c.db.execute("UPDATE jobs SET payload_json = ?1 WHERE id = ?2",
                        json::to_compact(Json{{"output_path", victim.string()}}), crafted);
  });
  const int64_t next = queue(Json::object())["id"];
  EXPECT_EQ(cycle(), CycleOutcome::Refused);
  Json failed = job(crafted);
  EXPECT_EQ(failed["status"], "failed");
  EXPECT_EQ(failed["result"]["error"]["code"], "output_path_refused");
  EXPECT_EQ(polls.load(), 1);
  EXPECT_FALSE(fs::exists(logs.path() / "jobs.log"));
  EXPECT_EQ(cycle(), CycleOutcome::Done);
  EXPECT_EQ(job(next)["status"], "done");
  std::ifstream kept(victim);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(kept), {}) == "keep")
      << "the file outside was written over";
}

// The core lock is let go during the engine call: requests are answered at
// once while the engine works.
TEST_F(Worker, RequestsAreAnsweredWhileTheEngineIsBusy) {
  int64_t id = queue({{"delay_ms", 1500}})["id"];
  std::future<CycleOutcome> running = cycle_in_background();
  ASSERT_TRUE(wait_for([&] { return job(id)["status"] == "running"; }));
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(job(id)["status"], "running");
  EXPECT_EQ(ws.call("GET", "/api/v1/jobs").body["jobs"].size(), 1u);
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs", Json{{"kind", "copy"}, {"core", "LMR\u00b7L1"}}).status,
            201);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(running.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(running.get(), CycleOutcome::Done);
}

TEST_F(Worker, WithoutAnEngineNothingIsClaimed) {
  int64_t id = queue(Json::object())["id"];
  auto stopped = std::make_shared<sidecar::SidecarState>();
  EXPECT_EQ(sidecar::run_worker_cycle(ws.shared(), stopped, options), CycleOutcome::NoEngine);
  EXPECT_EQ(job(id)["status"], "queued");
}

// The thread: a job left running by an earlier run of the program goes back to
// the queue (the run counted) and is run again; a stop ends the thread at once.
TEST_F(Worker, ThreadRequeuesJobsLeftRunningAndStops) {
  int64_t id = queue(Json::object())["id"];
  ws.shared().with_lock([&](CoreState& c) {
    return c.db.execute("UPDATE jobs SET status = 'running' WHERE id = ?1", id);
  });
  auto stop = std::make_shared<sidecar::StopSignal>();
  std::thread worker(sidecar::run_job_worker, ws.shared(), engine.state, options, stop);
  EXPECT_TRUE(wait_for([&] { return job(id)["status"] == "done"; }));
  EXPECT_EQ(attempts(id), 1);
  auto start = std::chrono::steady_clock::now();
  stop->raise();
  worker.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

// Two programs on one workspace: while this one runs a job, the other starts
// three times (its worker each time) and leaves the job alone, so it runs
// once. A job whose program was killed (its file left behind, no longer
// locked) is requeued by the next start and run there.
TEST_F(Worker, AStartRequeuesOnlyTheJobsNoRunningProgramHolds) {
  int64_t id = queue({{"delay_ms", 1500}})["id"];
  std::future<CycleOutcome> running = cycle_in_background();
  ASSERT_TRUE(wait_for([&] { return job(id)["status"] == "running"; }));
  SharedCore other(api::open_workspace(ws.dir()));
  auto start_other = [&] {
    auto stop = std::make_shared<sidecar::StopSignal>();
    std::thread worker(sidecar::run_job_worker, other, engine.state, options, stop);
    std::this_thread::sleep_for(100ms);
    stop->raise();
    worker.join();
  };
  for (int start = 0; start < 3; ++start) {
    start_other();
    EXPECT_EQ(job(id)["status"], "running") << "after start " << start + 1;
  }
  EXPECT_EQ(running.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(running.get(), CycleOutcome::Done);
  EXPECT_EQ(job(id)["status"], "done");
  EXPECT_EQ(attempts(id), 0);
  std::ifstream log(logs.path() / "jobs.log");
  int runs = 0;
  for (std::string line; std::getline(log, line);) runs += json::parse_strict(line)["job_id"] == id;
  EXPECT_EQ(runs, 1);

  int64_t orphan = queue(Json::object())["id"];
  const std::string killed = "4242-0123456789abcdef";
  std::ofstream(ws.dir() / "programs" / (killed + ".lock"));
  ws.shared().with_lock([&](CoreState& c) {
    return c.db.execute("UPDATE jobs SET status = 'running', claimed_by = ?1 WHERE id = ?2", killed,
                        orphan);
  });
  auto stop = std::make_shared<sidecar::StopSignal>();
  std::thread worker(sidecar::run_job_worker, other, engine.state, options, stop);
  EXPECT_TRUE(wait_for([&] { return job(orphan)["status"] == "done"; }));
  stop->raise();
  worker.join();
  EXPECT_EQ(attempts(orphan), 1);
}

TEST(CancelWatcher, LooksUntilFinishedAndSyncsEveryThirdLook) {
  TestWorkspace ws;
  auto engine = std::make_shared<sidecar::SidecarState>();
  std::atomic<int> syncs{0};
  // A job that does not exist reads as not cancelled: the watcher goes on.
  auto watch = std::make_shared<sidecar::JobCancelWatch>(ws.shared(), engine, 999, 10ms,
                                                         [&](SharedCore&) { ++syncs; });
  {
    sidecar::CancelWatcher watcher(watch);
    ASSERT_TRUE(watcher.started());
    EXPECT_TRUE(wait_for([&] { return syncs.load() >= 2; }));
  }  // ends it and waits for it
  EXPECT_FALSE(engine->restart_requested.load());
  int after = syncs.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(syncs.load(), after);

  int64_t id = ai::enqueue_job(ws.core().db, "design", ai::kCoreDesign, Json::object());
  ai::cancel_job(ws.core().db, id);
  auto cancelled =
      std::make_shared<sidecar::JobCancelWatch>(ws.shared(), engine, id, 10ms, nullptr);
  std::thread t(sidecar::watch_job_cancel, cancelled);
  t.join();  // ends by itself once it has seen the cancel
  EXPECT_TRUE(engine->restart_requested.load());
}

}  // namespace
}  // namespace loomaris
