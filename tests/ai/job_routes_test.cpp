// The /jobs routes through the router: queueing with its refusals (the output
// file's place among them), the lists, and the cancel with its clean-up.
#include <gtest/gtest.h>

#include <fstream>

#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::error_code;
using loomaris::testing::error_message;
using loomaris::testing::TestWorkspace;
using namespace std::string_view_literals;

const std::string kDesign = "LMR\u00b7D1";
const char* kOutsideRefusal =
    "output_path must name a new file directly inside the workspace's generations folder";

class JobRoutes : public ::testing::Test {
 protected:
  TestWorkspace ws;
  fs::path generations = ws.dir() / "generations";

  ApiReply post_job(Json body) { return ws.call("POST", "/api/v1/jobs", std::move(body)); }
  ApiReply design(Json payload) {
    return post_job({{"kind", "design"}, {"core", kDesign}, {"payload", std::move(payload)}});
  }
  int64_t job_count() { return ws.core().db.query_int64("SELECT count(*) FROM jobs"); }
  static void touch(const fs::path& p, const std::string& bytes = "picture") {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
};

TEST_F(JobRoutes, DesignJobGetsItsOutputFileInTheGenerationsFolder) {
  // A path given inside the folder of a new workspace: the folder is made for it.
  ApiReply given = post_job({{"kind", "match"},
                             {"core", "LMR\u00b7M1"},
                             {"payload", {{"output_path", (generations / "m.png").string()}}}});
  EXPECT_EQ(given.status, 201) << given.body;
  EXPECT_TRUE(fs::is_directory(generations));
  fs::remove(generations);

  ApiReply r = post_job({{"kind", "design"}, {"core", kDesign}});
  ASSERT_EQ(r.status, 201) << r.body;
  EXPECT_EQ(r.body["status"], "queued");
  EXPECT_TRUE(r.body["result"].is_null());
  ASSERT_EQ(r.body["payload"].size(), 1u);
  fs::path out = r.body["payload"]["output_path"].get<std::string>();
  EXPECT_EQ(out.parent_path(), generations);
  EXPECT_EQ(out.extension(), ".png");
  EXPECT_TRUE(fs::is_directory(generations));
  EXPECT_FALSE(fs::exists(out));
  // Two jobs never share a file.
  ApiReply second = design({{"prompt", "a polo"}});
  EXPECT_NE(second.body["payload"]["output_path"], r.body["payload"]["output_path"]);
  EXPECT_EQ(second.body["payload"]["prompt"], "a polo");
  // The reply is the stored row.
  EXPECT_EQ(ws.call("GET", "/api/v1/jobs/" + std::to_string(r.body["id"].get<int64_t>())).body,
            r.body);
}

TEST_F(JobRoutes, QueueRefusals) {
  struct Case {
    Json body;
    int status;
    const char* code;
    std::string message;
  } cases[] = {
      {Json::array(), 400, "validation", "request body must be a JSON object"},
      {{{"kind", "   "}, {"core", kDesign}}, 400, "validation", "missing or empty field: kind"},
      {{{"kind", "design"}}, 400, "validation", "missing or empty field: core"},
      {{{"kind", 5}, {"core", 6}}, 400, "validation", "missing or empty field: kind"},
      // The settings are checked before the core.
      {{{"kind", "design"}, {"core", "LMR.D1"}, {"payload", {{"steps", 99}}}},
       400,
       "invalid_settings",
       "steps must be a whole number from 5 to 50"},
      {{{"kind", "design"}, {"core", "LMR.D1"}},
       400,
       "unknown_core",
       "unknown AI core codename: LMR.D1 (expected one of LMR\u00b7D1, LMR\u00b7L1, LMR\u00b7S1, "
       "LMR\u00b7V1, LMR\u00b7M1, LMR\u00b7B1)"},
  };
  for (const Case& c : cases) {
    ApiReply r = post_job(c.body);
    EXPECT_EQ(r.status, c.status) << c.body;
    EXPECT_EQ(error_code(r), c.code) << c.body;
    EXPECT_EQ(error_message(r), c.message) << c.body;
  }
  EXPECT_EQ(job_count(), 0);
  // Only kind "design" is checked, and only it gets an output file.
  for (const char* kind : {"copy", "Design", " design"}) {
    ApiReply r = post_job({{"kind", kind}, {"core", "LMR\u00b7L1"}, {"payload", {{"steps", 99}}}});
    EXPECT_EQ(r.status, 201) << kind;
    EXPECT_EQ(r.body["payload"], (Json{{"steps", 99}})) << kind;
  }
  EXPECT_EQ(
      post_job({{"kind", "copy"}, {"core", "LMR\u00b7L1"}, {"payload", nullptr}}).body["payload"],
      nullptr);
}

// A queued job's output_path is written by the engine and deleted by a
// cancel: any path but a new file directly in the generations folder is
// refused, of any kind of job.
TEST_F(JobRoutes, HostileOutputPathsAreRefused) {
  touch(generations / "asset.png");
  const std::string ws_dir = ws.dir().string();
  const Json hostile[] = {
      ws_dir + "/loomaris.db",
      ws_dir + "/generations/../loomaris.db",
      ws_dir + "/generations/sub/x.png",
      ws_dir + "/generations",
      ws_dir + "/generations/",
      ws_dir + "/generations/..",
      ws_dir + "/generationsX/a.png",
      "/media/usb/old-loomaris/generations/a.png",  // another folder's, never a new job's
      ws_dir + "/generations/asset.png",            // an existing picture (a tech pack's, say)
      "/etc/passwd",
      "generations/a.png",
      "../../loomaris.db",
      "",
      ws_dir + std::string("/generations/a.png\0/../../loomaris.db"sv),
      42,
      nullptr,
      Json::array({ws_dir + "/generations/a.png"}),
  };
  for (const Json& path : hostile) {
    for (const char* kind : {"design", "copy"}) {
      ApiReply r =
          post_job({{"kind", kind}, {"core", kDesign}, {"payload", {{"output_path", path}}}});
      EXPECT_EQ(r.status, 400) << kind << " " << path;
      EXPECT_EQ(error_code(r), "validation") << path;
      EXPECT_EQ(error_message(r), kOutsideRefusal) << path;
    }
  }
  EXPECT_EQ(job_count(), 0);
  EXPECT_TRUE(fs::exists(ws.dir() / "loomaris.db"));
  EXPECT_TRUE(fs::exists(generations / "asset.png"));

  // A link planted in the folder counts as there.
  fs::create_symlink(ws.dir() / "loomaris.db", generations / "link.png");
  EXPECT_EQ(design({{"output_path", (generations / "link.png").string()}}).status, 400);

  // A new file of the folder is taken, in its plain form.
  ApiReply ok = design({{"output_path", ws_dir + "/generations/./mine.png"}});
  ASSERT_EQ(ok.status, 201) << ok.body;
  EXPECT_EQ(ok.body["payload"]["output_path"], (generations / "mine.png").string());
}

TEST_F(JobRoutes, WithoutAPlaceForThePictureNothingIsQueued) {
  // A file where the folder belongs is the user's to move: a refusal that says so.
  touch(generations, "a file where the folder belongs");
  ApiReply r = design(Json::object());
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(error_message(r),
            "the generations folder could not be created: it is a file, not a folder — move that "
            "file out of the workspace folder, and the folder is made again at the next try");
  ws.core().workspace_dir.reset();
  r = design(Json::object());
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(error_message(r), "the workspace folder is not known in this build");
  // A job that names no picture needs no folder.
  EXPECT_EQ(post_job({{"kind", "copy"}, {"core", "LMR\u00b7L1"}}).status, 201);
  EXPECT_EQ(job_count(), 1);
}

TEST_F(JobRoutes, ListsAndSingleJob) {
  ApiReply empty = ws.call("GET", "/api/v1/jobs");
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(json::body_text(empty), "{\"jobs\":[]}");
  int64_t a = design(Json::object()).body["id"];
  int64_t b = post_job({{"kind", "copy"}, {"core", "LMR\u00b7L1"}}).body["id"];
  ApiReply list = ws.call("GET", "/api/v1/jobs?status=done");  // the query is ignored
  ASSERT_EQ(list.body["jobs"].size(), 2u);
  EXPECT_EQ(list.body["jobs"][0]["id"], a);
  EXPECT_EQ(list.body["jobs"][1]["id"], b);
  // The text written straight to bytes is the canonical text of the tree.
  EXPECT_EQ(list.body_text, json::to_compact(json::parse_strict(list.body_text)));
  EXPECT_EQ(list.body["jobs"][1], ws.call("GET", "/api/v1/jobs/" + std::to_string(b)).body);

  ApiReply bad = ws.call("GET", "/api/v1/jobs/x1");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(error_message(bad), "invalid id: x1");
  ApiReply missing = ws.call("GET", "/api/v1/jobs/999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(error_message(missing), "job not found: id 999");
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs/999/cancel").status, 404);
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs/-/cancel").status, 400);
}

TEST_F(JobRoutes, CancelRemovesTheOutputFileOnlyWhenItTookEffect) {
  ApiReply queued = design(Json::object());
  int64_t id = queued.body["id"];
  fs::path out = queued.body["payload"]["output_path"].get<std::string>();
  touch(out);
  ApiReply r = ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel", Json::object());
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.body["job"]["status"], "cancelled");
  EXPECT_EQ(r.body["job"]["result"]["error"]["code"], "cancelled");
  EXPECT_FALSE(fs::exists(out));
  // A second cancel changes nothing and removes nothing.
  touch(out);
  r = ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel");
  EXPECT_EQ(r.status, 200);
  EXPECT_TRUE(fs::exists(out));

  // A finished job comes back unchanged, its picture kept.
  ApiReply done = design(Json::object());
  int64_t done_id = done.body["id"];
  fs::path picture = done.body["payload"]["output_path"].get<std::string>();
  touch(picture);
  ws.core().db.execute(
      "UPDATE jobs SET status = 'done', result_json = '{\"status\":\"done\"}' WHERE id = ?1",
      done_id);
  r = ws.call("POST", "/api/v1/jobs/" + std::to_string(done_id) + "/cancel");
  EXPECT_EQ(r.body["job"]["status"], "done");
  EXPECT_EQ(r.body["job"]["result"], (Json{{"status", "done"}}));
  EXPECT_TRUE(fs::exists(picture));

  // A queued job whose file was never written cancels all the same.
  ApiReply fresh = design(Json::object());
  r = ws.call("POST",
              "/api/v1/jobs/" + std::to_string(fresh.body["id"].get<int64_t>()) + "/cancel");
  EXPECT_EQ(r.body["job"]["status"], "cancelled");
}

// A row that names a file outside the folder (written by an earlier version,
// or brought in by a restore) never has that file deleted.
TEST_F(JobRoutes, CancelNeverDeletesOutsideTheGenerationsFolder) {
  fs::path precious = ws.dir() / "precious.txt";
  touch(precious);
  int64_t id =
      enqueue_job(ws.core().db, "design", kDesign, Json{{"output_path", precious.string()}});
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel").body["job"]["status"],
            "cancelled");
  EXPECT_TRUE(fs::exists(precious));
  EXPECT_TRUE(fs::exists(ws.dir() / "loomaris.db"));
}

TEST_F(JobRoutes, ChangesNeedTheSignedInUserWhenSignInIsOn) {
  int64_t id = design(Json::object()).body["id"];
  ws.core().db.execute("INSERT INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  EXPECT_EQ(design(Json::object()).status, 401);
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs/" + std::to_string(id) + "/cancel").status, 401);
  EXPECT_EQ(ws.call("GET", "/api/v1/jobs/" + std::to_string(id)).status, 200);
  EXPECT_EQ(ws.call("GET", "/api/v1/jobs").status, 200);
}

}  // namespace
}  // namespace loomaris::ai
