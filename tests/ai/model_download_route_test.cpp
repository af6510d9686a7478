// POST /models/download and GET /models through the router in-process: the
// route starts the download thread and answers at once; the status shows
// the progress while the thread runs, also while the service stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ai/model_pack_status.hpp"
#include "model_server_fixture.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace loomaris::ai::testing;
using loomaris::testing::TestWorkspace;

// The workspace's library replaced by one of the test pack.
std::shared_ptr<ModelLibrary> use_test_pack(TestWorkspace& ws) {
  auto library = test_library(ws.dir());
  ws.core().models = library;
  return library;
}

// GET /models until the download is no longer running (20 s at the most).
Json wait_for_end(TestWorkspace& ws) {
  Json status;
  for (int i = 0; i < 400; ++i) {
    status = ws.call("GET", "/api/v1/models").body;
    if (status["download"]["state"] != "running") return status;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << "the download did not end";
  return status;
}

int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

TEST(ModelDownloadRoute, DownloadsAndVerifiesThePack) {
  reset_server();
  TestWorkspace ws;
  use_test_pack(ws);
  const int64_t before = unix_now();
  ApiReply started = ws.call("POST", "/api/v1/models/download", Json{{"ignored", true}});
  EXPECT_EQ(started.status, 202);
  const Json& d = started.body["download"];
  EXPECT_GE(d["started_unix"].get<int64_t>(), before);
  EXPECT_LE(d["started_unix"].get<int64_t>(), unix_now());
  EXPECT_TRUE(d["error"].is_null());

  Json done = wait_for_end(ws);
  EXPECT_EQ(done["download"]["state"], "complete") << done.dump();
  EXPECT_EQ(done["complete"], true);
  EXPECT_EQ(done["verified_bytes"], done["total_bytes"]);
  EXPECT_EQ(done["downloaded_bytes"], done["total_bytes"]);
  for (const Json& f : done["files"]) EXPECT_EQ(f["state"], "verified") << f["path"];
  EXPECT_EQ(slurp(ws.dir() / "models" / kBigFile), served_bytes(kBigFile));

  // Every file verified: 200, and no thread asks for anything.
  reset_server();
  ApiReply again = ws.call("POST", "/api/v1/models/download");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body["download"]["started_unix"], d["started_unix"]);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(server_log().size(), 0u);
}

TEST(ModelDownloadRoute, AStalledDownloadLeavesTheInterfaceAnswering) {
  reset_server();
  TestWorkspace ws;
  auto library = use_test_pack(ws);
  script_server({{kBigFile, {"stall:300000:3", "ok"}}});
  ASSERT_EQ(ws.call("POST", "/api/v1/models/download").status, 202);

  // While the service is silent, the status answers at once and shows the progress.
  Json status;
  for (int i = 0; i < 100; ++i) {
    auto start = std::chrono::steady_clock::now();
    status = ws.call("GET", "/api/v1/models").body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    if (status["download"]["current_bytes"] == 300000) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status["download"]["state"], "running");
  EXPECT_EQ(status["download"]["current_file"], kBigFile);
  EXPECT_EQ(status["download"]["current_bytes"], 300000);
  EXPECT_EQ(status["files"][0]["state"], "partial");
  EXPECT_EQ(status["files"][0]["downloaded"], 300000);
  EXPECT_EQ(status["files"][0]["bytes"], kBigBytes);
  EXPECT_EQ(status["downloaded_bytes"], 300000);

  // A second start while one runs changes nothing.
  ApiReply second = ws.call("POST", "/api/v1/models/download");
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body["download"]["state"], "running");

  // The server drops the connection after its silence.
  Json failed = wait_for_end(ws);
  EXPECT_EQ(failed["download"]["state"], "failed");
  EXPECT_EQ(failed["download"]["error"]["code"], "model_download_interrupted");
  EXPECT_TRUE(failed["download"]["current_file"].is_null());

  // Resume: a new start clears the error and continues from the partial file.
  ApiReply resumed = ws.call("POST", "/api/v1/models/download");
  EXPECT_EQ(resumed.status, 202);
  EXPECT_TRUE(resumed.body["download"]["error"].is_null());
  EXPECT_EQ(wait_for_end(ws)["download"]["state"], "complete");
  EXPECT_EQ(server_log()[1]["range"], "bytes=300000-");
  EXPECT_EQ(slurp(ws.dir() / "models" / kBigFile), served_bytes(kBigFile));
}

TEST(ModelDownloadRoute, RefusedWithoutAWorkspaceFolder) {
  TestWorkspace ws;
  ws.core().models = std::make_shared<ModelLibrary>(test_manifest(), server_base());
  ApiReply r = ws.call("POST", "/api/v1/models/download");
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(loomaris::testing::error_code(r), "internal");
  EXPECT_EQ(loomaris::testing::error_message(r),
            "the model library is not configured in this build");
  EXPECT_EQ(ws.core().models->download_state().state, DownloadPhase::Idle);
}

}  // namespace
}  // namespace loomaris::ai
