// A web-studio job end to end: claimed from a loopback stand-in of the maker's
// service by the program's own bridge poll, run by the job worker on the
// stand-in engine, and sent back as a JPEG data URL that djpeg decodes; and
// the two ways it is stopped while the engine works on it, from the web (the
// cancel watcher's cancel sync) and here (the job cancel route).
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "ai/bridge_jobs.hpp"
#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "sidecar/job_worker.hpp"
#include "standin_engine.hpp"
#include "support/bridge_standin.hpp"
#include "support/jpeg_check.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::BridgeStandin;
using loomaris::testing::Engine;
using loomaris::testing::EnvVar;
using loomaris::testing::TempDir;
using loomaris::testing::TestWorkspace;
using loomaris::testing::wait_for;
using sidecar::CycleOutcome;
using namespace std::chrono_literals;

class BridgeRoundTrip : public ::testing::Test {
 protected:
  static BridgeStandin& standin() {
    static BridgeStandin s;
    return s;
  }

  TempDir logs;
  EnvVar job_log{"STANDIN_JOB_LOG", (logs.path() / "jobs.log").string()};
  // Web-studio payloads carry no stand-in instructions: this file holds theirs.
  EnvVar standin_default{"STANDIN_DEFAULT_FILE", (logs.path() / "standin.json").string()};
  TestWorkspace ws;
  Engine engine;
  // The program's own routes: the poll and the cancel sync through the router.
  sidecar::WorkerOptions options = [] {
    sidecar::WorkerOptions o;
    o.timings = {20ms, 50ms, 10'000ms};
    return o;
  }();

  void SetUp() override {
    engine_takes({{"delay_ms", 3000}});
    ASSERT_TRUE(standin().started());
    standin().reset();
    ws.core().service = standin().transport();
    ASSERT_TRUE(engine.up());
  }

  void engine_takes(const Json& standin_object) {
    std::ofstream(logs.path() / "standin.json") << json::to_compact(standin_object);
  }
  // The tick's poll; true when its reply held an error.
  bool poll() { return options.routes.bridge_poll(ws.shared()); }
  CycleOutcome cycle() { return sidecar::run_worker_cycle(ws.shared(), engine.state, options); }
  ai::Job job(int64_t id) { return *ai::get_job(ws.core().db, id); }
  std::optional<std::string> row_state(const Json& web_id) {
    return ws.core().db.query_opt_text("SELECT state FROM bridge_jobs WHERE bridge_id = ?1",
                                       ai::bridge_key(web_id));
  }
  // A web job claimed by a poll: its local job.
  int64_t claim(const Json& web_id, const Json& brief) {
    standin().script({{"claims", Json::array({BridgeStandin::claim_of(web_id, brief)})}});
    EXPECT_FALSE(poll());
    return ws.core().db.query_int64("SELECT local_job_id FROM bridge_jobs WHERE bridge_id = ?1",
                                    ai::bridge_key(web_id));
  }
  std::vector<Json> result_reports() {
    std::vector<Json> out;
    for (const Json& body : standin().bodies("/api/bridge/complete")) {
      if (body.contains("result")) out.push_back(body);
    }
    return out;
  }
};

TEST_F(BridgeRoundTrip, AWebJobIsClaimedRunAndSentBackAsAJpeg) {
  engine_takes(Json::object());
  int64_t id = claim("web-42", {{"prompt", "boxy tee"},
                                {"garment", "tshirt"},
                                {"settings", {{"canvas", "640x512"}, {"steps", 20}}}});
  ASSERT_GT(id, 0);
  EXPECT_EQ(job(id).status, "queued");

  // The worker runs it, then polls the bridge, which reports it at once.
  EXPECT_EQ(cycle(), CycleOutcome::Done);
  std::ifstream log(logs.path() / "jobs.log");
  Json params = json::parse_strict(std::string(std::istreambuf_iterator<char>(log), {}));
  EXPECT_EQ(params["payload"]["width"], 640);
  EXPECT_EQ(params["payload"]["steps"], 20);
  EXPECT_EQ(params["payload"]["bridge_job_id"], "web-42");

  std::vector<Json> sent = result_reports();
  ASSERT_EQ(sent.size(), 1u) << json::to_compact(standin().requests());
  EXPECT_EQ(sent[0]["job_id"], "web-42");
  const std::string url = sent[0]["result"].get<std::string>();
  EXPECT_LE(url.size(), 600'000u);
  std::optional<std::string> jpeg = testing::jpeg_of_data_url(url);
  ASSERT_TRUE(jpeg);
  testing::DjpegRun run = testing::run_djpeg(*jpeg);
  EXPECT_TRUE(testing::is_baseline_jfif_102_420(run)) << run.markers;
  EXPECT_EQ(std::make_pair(run.width, run.height), std::make_pair(640u, 512u));
  EXPECT_EQ(row_state("web-42"), "completed");
  EXPECT_EQ(job(id).status, "done");
  // The picture stays in the desktop Studio.
  EXPECT_TRUE(fs::exists(job(id).payload["output_path"].get<std::string>()));
}

TEST_F(BridgeRoundTrip, ACancelOnTheWebStopsTheEngine) {
  int64_t id = claim(7, {{"prompt", "hoodie"}});
  standin().script({{"cancelled", {7}}});
  auto start = std::chrono::steady_clock::now();
  // The watcher's third look asks the service, cancels the job and has the
  // engine killed, well before the engine's three seconds.
  EXPECT_EQ(cycle(), CycleOutcome::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_EQ(job(id).status, "cancelled");
  EXPECT_FALSE(fs::exists(job(id).payload["output_path"].get<std::string>()));
  EXPECT_EQ(row_state(7), "cancelled");
  EXPECT_FALSE(standin().bodies("/api/bridge/cancel-check").empty());
  EXPECT_TRUE(standin().bodies("/api/bridge/complete").empty());
}

TEST_F(BridgeRoundTrip, AStopHereIsReportedAndNoPictureFollows) {
  int64_t id = claim("here", {{"prompt", "skirt"}});
  auto running = std::async(std::launch::async, [&] { return cycle(); });
  ASSERT_TRUE(wait_for([&] {
    return ws.shared().with_lock(
        [&](CoreState& c) { return ai::get_job(c.db, id)->status == "running"; });
  }));
  ApiReply r = ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel");
  EXPECT_EQ(r.body["job"]["status"], "cancelled");
  EXPECT_EQ(running.get(), CycleOutcome::Cancelled);
  std::vector<Json> sent = standin().bodies("/api/bridge/complete");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["cancelled"], true);
  EXPECT_EQ(sent[0]["job_id"], "here");
  EXPECT_EQ(row_state("here"), "cancelled");
  EXPECT_TRUE(result_reports().empty());
}

}  // namespace
}  // namespace loomaris
