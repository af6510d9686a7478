// The web bridge's routes through the router against a loopback stand-in of
// the maker's service, reached by the real HTTP transport: the poll's claim,
// its reports of finished jobs and their refusals, the cancel sync, the
// status, the job cancel route's stop report, and the lock let go while the
// service is slow.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "ai/bridge_jobs.hpp"
#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "pdf/pdf_test_support.hpp"
#include "people/app_facts.hpp"
#include "support/bridge_standin.hpp"
#include "support/jpeg_check.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::ai {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::BridgeStandin;
using loomaris::testing::TestWorkspace;
using namespace std::chrono_literals;

constexpr const char* kComplete = "/api/bridge/complete";
constexpr const char* kClaim = "/api/bridge/claim";
constexpr const char* kCancelCheck = "/api/bridge/cancel-check";

// Every picture is the same flat grey, so a test tells two of them apart by their size.
std::string picture(uint32_t width, uint32_t height) {
  pdf::test::PngParts p;
  p.width = width;
  p.height = height;
  std::string row(size_t{width} * 3, '\x50');
  for (uint32_t y = 0; y < height; ++y) p.scanlines += '\0' + row;
  return pdf::test::build_png(p);
}

void write(const fs::path& file, const std::string& bytes) {
  // A job made by web_job() only names its output path; the folder may not exist yet.
  fs::create_directories(file.parent_path());
  pdf::test::write_file(file, bytes);
}

class BridgeRoutes : public ::testing::Test {
 protected:
  static BridgeStandin& standin() {
    // Built on first use and kept until the process ends.
    static BridgeStandin s;
    return s;
  }

  TestWorkspace ws;
  // Initialised from ws, so it has to stay declared after it.
  fs::path generations = ws.dir() / "generations";

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // server that did not start.
    ASSERT_TRUE(standin().started());
    standin().reset();
    // Some tests replace this transport with null or an unreachable one. That ends with their own
    // workspace, so nothing has to be put back.
    ws.core().service = standin().transport();
  }

  ApiReply poll() { return ws.call("POST", "/api/v1/bridge/poll"); }
  ApiReply cancel_sync() { return ws.call("POST", "/api/v1/bridge/cancel-sync"); }
  ApiReply status() { return ws.call("GET", "/api/v1/bridge/status"); }
  // Gets the stored id or makes one, so an expected value built with it names the same machine as
  // the request, whichever of the two asked first.
  std::string machine_id() { return people::get_or_create_machine_id(ws.core()); }

  // A web job taken by a poll; the local job's id.
  int64_t claim(const Json& web_id, const Json& brief) {
    // One claim is scripted and taken through the real route, so the job, its payload and its row
    // are those a poll makes. A reply without a local job gives 0.
    standin().script({{"claims", {BridgeStandin::claim_of(web_id, brief)}}});
    ApiReply r = poll();
    EXPECT_EQ(r.body["claimed"], true) << r.body;
    return r.body.value("local_job_id", int64_t{0});
  }

  // A web job already carried by a local design job, as a poll leaves it.
  int64_t web_job(const Json& web_id, Json payload = Json::object()) {
    // This takes the short way round the service: the job is queued and its row linked directly,
    // so no request is recorded. A payload without an output path gets a numbered one in the
    // generations folder, where the report expects to find the picture.
    CoreState& c = ws.core();
    if (!payload.contains("output_path")) {
      payload["output_path"] = (generations / ("w-" + std::to_string(next_++) + ".png")).string();
    }
    payload["bridge_job_id"] = web_id;
    int64_t id = enqueue_job(c.db, "design", kCoreDesign, payload);
    // Running in this table means the web job is still open and unreported. The local job itself
    // is only queued at this point.
    upsert_bridge_job(c.db, web_id, id, kBridgeRunning, std::nullopt);
    return id;
  }
  void set_running(int64_t job) {
    ws.core().db.execute("UPDATE jobs SET status = 'running' WHERE id = ?1", job);
  }
  // The run ends as the worker records it.
  void finish(int64_t job, std::string_view status, const Json& result) {
    set_running(job);
    set_job_status(ws.core().db, job, status, result);
  }
  fs::path output_of(int64_t job) {
    // The path is read from the stored payload each time, so it follows a test that rewrites the
    // payload. The job must exist.
    return get_job(ws.core().db, job)->payload["output_path"].get<std::string>();
  }
  std::string job_status(int64_t job) { return get_job(ws.core().db, job)->status; }
  std::optional<std::string> state_of(const Json& web_id) {
    // The key is the id as compact JSON: the number 42 is stored as 42 and the text job-7 with its
    // quotes. An id without a row gives an empty optional.
    return ws.core().db.query_opt_text("SELECT state FROM bridge_jobs WHERE bridge_id = ?1",
                                       bridge_key(web_id));
  }
  // The completion sent for a web job, or null.
  Json completion_of(const Json& web_id) {
    Json found;
    for (const Json& body : standin().bodies(kComplete)) {
      if (body["job_id"] == web_id) found = body;
    }
    return found;
  }

 private:
  int next_ = 1;
};

TEST_F(BridgeRoutes, WithoutATransportNothingIsAskedOrTouched) {
  ws.core().service = nullptr;
  EXPECT_EQ(poll().body, Json({{"claimed", false},
                               {"completed", 0},
                               {"note", "This build has no licence-service connection."}}));
  EXPECT_EQ(cancel_sync().body, Json({{"cancelled", Json::array()}}));
  // Without a transport the poll and the sync stop before they would create the table.
  EXPECT_FALSE(ws.core().db.table_exists("bridge_jobs"));
  EXPECT_TRUE(standin().requests().empty());
  EXPECT_EQ(status().body, Json({{"active", false}}));
}

TEST_F(BridgeRoutes, AClaimBecomesAQueuedDesignJob) {
  standin().script({{"claims",
                     {BridgeStandin::claim_of(
                         "web-1", {{"prompt", "a navy polo for Eid"},
                                   {"garment", "Polo"},
                                   {"fabric", "pique"},
                                   {"gsm", 220},
                                   {"settings", {{"canvas", "1024x640"}, {"steps", 40}}}})}}});
  ApiReply r = poll();
  ASSERT_EQ(r.status, 200);
  // Read from the reply first because the expected body below has to contain it.
  int64_t job_id = r.body.value("local_job_id", int64_t{0});
  EXPECT_EQ(r.body, Json({{"bridge_job_id", "web-1"},
                          {"claimed", true},
                          {"completed", 0},
                          {"garment", "polo"},  // "Polo" is no key: classified from the prompt
                          {"local_job_id", job_id}}));
  // The claim names this machine; no credentials are kept, so none go.
  EXPECT_EQ(standin().bodies(kClaim), std::vector<Json>{Json({{"machine_id", machine_id()}})});

  // From here the job is read back from the database, so what was stored is checked and not only
  // what was answered.
  std::optional<Job> job = get_job(ws.core().db, job_id);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, "design");
  EXPECT_EQ(job->core, kCoreDesign);
  EXPECT_EQ(job->status, "queued");
  EXPECT_EQ(job->payload["prompt"], "a navy polo for Eid | fabric: pique, 220 GSM");
  EXPECT_EQ(job->payload["width"], 1024);
  EXPECT_EQ(job->payload["steps"], 40);
  EXPECT_EQ(job->payload["bridge_job_id"], "web-1");
  fs::path out = job->payload["output_path"].get<std::string>();
  EXPECT_EQ(out.parent_path(), generations);
  EXPECT_TRUE(fs::is_directory(generations));  // made for the engine
  const std::string name = out.filename().string();
  EXPECT_EQ(name.rfind("design-web-web-1-", 0), 0u) << name;
  // The stamp comes from the clock, so only the length of the name is compared: 14 digits after
  // the id.
  EXPECT_EQ(name.size(), std::string("design-web-web-1-20240101000000.png").size()) << name;
  // The web job counts as running from the claim on, although its local job still waits in the
  // queue.
  EXPECT_EQ(state_of("web-1"), "running");

  EXPECT_EQ(status().body, Json({{"active", true},
                                 {"bridge_job_id", "web-1"},
                                 {"garment", "polo"},
                                 {"local_job_id", job_id},
                                 {"prompt", "a navy polo for Eid | fabric: pique, 220 GSM"},
                                 {"source", "Web Studio"},
                                 {"status", "queued"}}));

  // Busy now: the next poll claims nothing.
  standin().reset();
  EXPECT_EQ(poll().body, Json({{"claimed", false},
                               {"completed", 0},
                               {"note", "A generation is already running on this PC."}}));
  EXPECT_TRUE(standin().requests().empty());
}

TEST_F(BridgeRoutes, AnyLocalJobKeepsThePollFromClaiming) {
  // A copy job on the language core has nothing to do with designs or the web, yet it makes the PC
  // busy.
  enqueue_job(ws.core().db, "copy", kCoreLanguage, Json::object());
  standin().script({{"claims", {BridgeStandin::claim_of(1, {{"prompt", "tee"}})}}});
  EXPECT_EQ(poll().body["note"], "A generation is already running on this PC.");
  // The scripted claim was there for the taking, so the empty list shows that the poll did not
  // ask.
  EXPECT_TRUE(standin().bodies(kClaim).empty());
}

TEST_F(BridgeRoutes, ADoneJobSendsThePictureItsPayloadNamed) {
  // Claimed through a real poll, so the output path is the one the queue chose.
  int64_t job = claim(7, {{"prompt", "tee"}});
  write(output_of(job), picture(96, 64));
  // The engine's result names another file: it is never read or sent.
  testing::TempDir elsewhere;
  // A valid PNG of 32 x 32, so the 96 x 64 checked below shows which of the two files was sent.
  write(elsewhere.path() / "secret.png", picture(32, 32));
  finish(job, kJobDone,
         {{"output", (elsewhere.path() / "secret.png").string()}, {"status", "done"}});
  // Forgets the request that claimed the job, so the counts below belong to the next poll alone.
  standin().reset();

  ApiReply r = poll();
  EXPECT_EQ(r.body, Json({{"claimed", false}, {"completed", 1}}));
  Json sent = completion_of(7);
  ASSERT_TRUE(sent.is_object()) << json::to_compact(standin().requests());
  EXPECT_EQ(sent["machine_id"], machine_id());
  EXPECT_FALSE(sent.contains("error"));
  std::optional<std::string> jpeg = testing::jpeg_of_data_url(sent["result"].get<std::string>());
  ASSERT_TRUE(jpeg);
  testing::DjpegRun run = testing::run_djpeg(*jpeg);
  EXPECT_TRUE(testing::is_baseline_jfif_102_420(run)) << run.markers;
  EXPECT_EQ(std::make_pair(run.width, run.height), std::make_pair(96u, 64u));
  EXPECT_EQ(state_of(7), "completed");
  // Idle again, so the same poll asked for new work.
  EXPECT_EQ(standin().bodies(kClaim).size(), 1u);

  // A completed row is not reported again.
  standin().reset();
  // The row's completed state is what keeps the picture from being sent twice.
  EXPECT_EQ(poll().body["completed"], 0);
  EXPECT_TRUE(standin().bodies(kComplete).empty());
}

TEST_F(BridgeRoutes, EachEndOfALocalJobAsItsReport) {
  testing::TempDir elsewhere;
  write(elsewhere.path() / "p.png", picture(8, 8));
  struct Case {
    const char* web_id;
    std::function<void(int64_t)> end;
    const char* message;
  };
  // The ids begin with a to g because rows with the same creation time are ordered by their key,
  // and the reports are matched to the cases by position.
  const Case cases[] = {
      {"a-missing",
       [&](int64_t j) {
         finish(j, kJobDone, {{"status", "done"}});
       },
       "Generation finished on your PC but the image could not be read to send back. It is "
       "saved in your desktop Studio."},
      {"b-link",
       [&](int64_t j) {
         // Nothing has made the folder at this point, and the link needs it. The link's target is
         // a readable PNG, so it is the link that is refused and not the picture.
         fs::create_directories(generations);
         fs::create_symlink(elsewhere.path() / "p.png", output_of(j));
         finish(j, kJobDone, {{"status", "done"}});
       },
       "Generation finished on your PC but the image could not be read to send back. It is "
       "saved in your desktop Studio."},
      {"c-outside",
       [&](int64_t j) {
         // The whole payload is replaced, web id included. The report still reaches the right web
         // job because the link is kept in the bridge table. A path outside the generations folder
         // gets its own message: not found, rather than not read.
         ws.core().db.execute(
             "UPDATE jobs SET payload_json = ?1 WHERE id = ?2",
             json::to_compact(Json{{"output_path", (elsewhere.path() / "p.png").string()}}), j);
         finish(j, kJobDone, {{"output", (elsewhere.path() / "p.png").string()}});
       },
       "Generation finished on your PC but the image could not be found to send back."},
      {"d-not-png",
       [&](int64_t j) {
         // The bytes of another format. The message ends in the decoder's own words, so the case
         // leaves it null and only the opening is compared.
         write(output_of(j), "GIF89a");
         finish(j, kJobDone, {{"status", "done"}});
       },
       nullptr},
      {"e-failed",
       [&](int64_t j) {
         finish(j, kJobFailed, {{"error", {{"code", "engine_unavailable"}}}, {"status", "failed"}});
       },
       "The Varodi Vezi on your PC is not ready to generate yet."},
  };
  // Every job is ended before the single poll below, which therefore has five reports to send at
  // once.
  for (const Case& c : cases) c.end(web_job(c.web_id));
  int64_t still_running = web_job("f-running");
  set_running(still_running);
  web_job("g-queued");

  ApiReply r = poll();
  // An accepted report of a failure counts as completed, just as a delivered picture does. The
  // running and the queued job are passed over, but they keep the poll from claiming.
  EXPECT_EQ(r.body["completed"], 5);
  EXPECT_EQ(r.body["note"], "A generation is already running on this PC.");
  std::vector<Json> sent = standin().bodies(kComplete);
  ASSERT_EQ(sent.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(sent[i]["job_id"], c.web_id);  // in row order
    EXPECT_FALSE(sent[i].contains("result")) << c.web_id;
    // The member is read with an empty default, so a missing error fails the comparison instead of
    // throwing.
    std::string error = sent[i].value("error", "");
    if (c.message) {
      EXPECT_EQ(error, c.message) << c.web_id;
    } else {
      EXPECT_EQ(error.rfind("the generated image could not be read (", 0), 0u) << error;
    }
    EXPECT_EQ(state_of(c.web_id), "completed") << c.web_id;
  }
  // An unfinished job keeps its row open, so a later poll can report it.
  EXPECT_EQ(state_of("f-running"), "running");
  EXPECT_EQ(state_of("g-queued"), "running");
}

TEST_F(BridgeRoutes, RefusedReportsStayOpenAndAreSentAgain) {
  int64_t failed = web_job(1);
  // A null result carries no code or message, so the plain sentence is expected below.
  finish(failed, kJobFailed, Json());
  int64_t cancelled = web_job(2);
  // Called directly and not through the cancel route, which would close the row and report the
  // stop itself.
  cancel_job(ws.core().db, cancelled);
  // Only one refusal is scripted; the report of the second poll is accepted.
  standin().script(
      {{"completes",
        Json::array(
            {Json{{"status", 503}, {"json", {{"error", "busy"}, {"message", "try later"}}}}})}});

  // Refused, and then no web job: the refusal is the poll's error.
  EXPECT_EQ(poll().body, Json({{"claimed", false},
                               {"completed", 0},
                               {"error", "licence service error 503 (busy): try later"}}));
  // A refused report leaves the state alone, and that is what makes the next poll send it again.
  EXPECT_EQ(state_of(1), "running");
  // A cancelled local job closes its row without a report.
  EXPECT_EQ(state_of(2), "cancelled");
  EXPECT_EQ(completion_of(2), Json());

  // The count covers accepted reports only: 0 in the first poll, 1 now. The refusal is not
  // repeated as an error.
  EXPECT_EQ(poll().body, Json({{"claimed", false}, {"completed", 1}}));
  EXPECT_EQ(completion_of(1)["error"], "Generation on your PC failed.");
  EXPECT_EQ(state_of(1), "completed");
}

TEST_F(BridgeRoutes, AWebJobThatCannotStartIsReportedUntilAccepted) {
  // No workspace folder: reported at once, and refused.
  std::optional<fs::path> workspace = ws.core().workspace_dir;
  ws.core().workspace_dir.reset();
  standin().script({{"claims", {BridgeStandin::claim_of(3, {{"prompt", "tee"}})}},
                    {"completes", Json::array({Json{{"status", 500}}})}});
  const std::string no_workspace =
      "This PC's Loomaris workspace is not ready to save designs yet, so this design could not be "
      "generated.";
  // Claimed is true although nothing will run, because the service has handed the job over. No
  // local job id is given.
  EXPECT_EQ(
      poll().body,
      Json({{"bridge_job_id", 3}, {"claimed", true}, {"completed", 0}, {"error", no_workspace}}));
  EXPECT_EQ(completion_of(3)["error"], no_workspace);
  // The message is stored in the row, since there is no local job from which it could be derived
  // later.
  EXPECT_EQ(state_of(3), "error_pending");
  // The queue is empty: the first job would have had the id 1.
  EXPECT_EQ(get_job(ws.core().db, 1), std::nullopt);

  // The next poll sends the stored message again; now it is accepted.
  standin().reset();
  ws.core().workspace_dir = workspace;
  EXPECT_EQ(poll().body["completed"], 1);
  // The workspace is ready again by now, so this text can only be the stored one.
  EXPECT_EQ(completion_of(3)["error"], no_workspace);
  EXPECT_EQ(state_of(3), "completed");

  // A folder that cannot be made: the queue's refusal, accepted at once.
  write(generations, "a file where the folder goes");
  standin().script({{"claims", {BridgeStandin::claim_of(4, {{"prompt", "tee"}})}}});
  Json r = poll().body;
  std::string error = r.value("error", "");
  // The reason in the brackets comes from the system, so only the words before and after it are
  // fixed.
  EXPECT_EQ(error.rfind("Generation on your PC could not start (the generations folder could not "
                        "be created: ",
                        0),
            0u)
      << error;
  EXPECT_EQ(error.substr(error.size() - 2), ").");
  EXPECT_EQ(completion_of(4)["error"], error);
  EXPECT_EQ(state_of(4), "completed");

  // A stored row without a message reports the plain one.
  ws.core().db.execute("INSERT INTO bridge_jobs (bridge_id, state) VALUES ('5', 'error_pending')");
  poll();
  EXPECT_EQ(completion_of(5)["error"], "Generation on your PC failed.");
}

// A claim that cannot be read and a service that cannot be reached both come back as text in the
// reply's body.
TEST_F(BridgeRoutes, ClaimFailuresAreThePollsError) {
  standin().script({{"claims", Json::array({Json{{"status", 200}, {"body", "{broken"}}})}});
  std::string error = poll().body.value("error", "");
  EXPECT_EQ(error.rfind("unexpected response from the licence service: unparseable bridge claim "
                        "body: ",
                        0),
            0u)
      << error;
  ws.core().service = testing::unreachable_service();
  Json r = poll().body;
  EXPECT_EQ(r["claimed"], false);
  EXPECT_EQ(r.value("error", "").rfind("licence service unreachable: ", 0), 0u) << r;
}

TEST_F(BridgeRoutes, CancelSyncStopsWhatTheWebCancelled) {
  // Nothing open: the service is not asked.
  EXPECT_EQ(cancel_sync().body, Json({{"cancelled", Json::array()}}));
  EXPECT_TRUE(standin().requests().empty());

  // Four open rows: a running job, a finished one not yet reported, a queued one with a number as
  // its id, and one that never got a local job.
  int64_t running = web_job("run");
  set_running(running);
  write(output_of(running), picture(4, 4));
  int64_t done = web_job("done");
  write(output_of(done), picture(4, 4));
  finish(done, kJobDone, {{"status", "done"}});
  int64_t untouched = web_job(42);
  // Raw SQL has to write the key in its stored form, so the text id carries its JSON quotes.
  ws.core().db.execute(
      "INSERT INTO bridge_jobs (bridge_id, state, error) VALUES ('\"pending\"', 'error_pending', "
      "'x')");
  // The answer also names an id without a row, and the text 42 where the row holds the number.
  standin().script({{"cancelled", {"run", "done", "42", "pending", "unknown"}}});

  ApiReply r = cancel_sync();
  // The service's list is passed on as it came, while local_cancelled names only the jobs that
  // were really stopped here.
  EXPECT_EQ(r.body, Json({{"cancelled", {"run", "done", "42", "pending", "unknown"}},
                          {"local_cancelled", {running}}}));
  std::vector<Json> asked = standin().bodies(kCancelCheck);
  ASSERT_EQ(asked.size(), 1u);
  // In row order: created_at, then the stored key.
  EXPECT_EQ(asked[0],
            Json({{"job_ids", {"done", "pending", "run", 42}}, {"machine_id", machine_id()}}));
  EXPECT_EQ(job_status(running), "cancelled");
  // Stopping a job also removes what it had written to its output path.
  EXPECT_FALSE(fs::exists(output_of(running)));
  EXPECT_EQ(state_of("run"), "cancelled");
  // Finished before the web cancelled it: the picture and the job stay.
  EXPECT_EQ(job_status(done), "done");
  EXPECT_TRUE(fs::exists(output_of(done)));
  EXPECT_EQ(state_of("done"), "cancelled");
  // The text "42" is not the number 42.
  EXPECT_EQ(job_status(untouched), "queued");
  EXPECT_EQ(state_of(42), "running");
  // A row without a local job has nothing to stop and is simply closed.
  EXPECT_EQ(state_of("pending"), "cancelled");
}

TEST_F(BridgeRoutes, CancelSyncAnswersThatChangeNothing) {
  int64_t job = web_job(1);
  auto answering = [](int status, Json body) {
    return Json{{"cancel_checks", Json::array({Json{{"status", status}, {"json", body}}})}};
  };
  // A readable answer without usable ids is a success with two empty lists. A failure has an error
  // in place of local_cancelled.
  const Json nothing = {{"cancelled", Json::array()}, {"local_cancelled", Json::array()}};
  struct Case {
    Json script;
    Json expected;
  };
  // The first three bodies are valid JSON of the wrong shape: text for the list, an array for the
  // object, and no list at all. Each is taken as nothing cancelled.
  const Case cases[] = {
      {answering(200, {{"cancelled", "1"}}), nothing},
      {answering(200, Json::array({1})), nothing},
      {answering(200, {{"other", Json::array({1})}}), nothing},
      {answering(404, {{"error", "no_machine"}, {"message", "unknown PC"}}),
       {{"cancelled", Json::array()},
        {"error", "licence service error 404 (no_machine): unknown PC"}}},
  };
  for (const Case& c : cases) {
    standin().script(c.script);
    EXPECT_EQ(cancel_sync().body, c.expected) << c.script;
  }
  standin().script({{"cancel_checks", Json::array({Json{{"status", 200}, {"body", "not json"}}})}});
  EXPECT_EQ(
      cancel_sync()
          .body.value("error", "")
          .rfind("unexpected response from the licence service: unparseable success body: ", 0),
      0u);
  ws.core().service = testing::unreachable_service();
  Json r = cancel_sync().body;
  EXPECT_EQ(r["cancelled"], Json::array());
  EXPECT_EQ(r.value("error", "").rfind("licence service unreachable: ", 0), 0u) << r;
  // Checked once at the end: after every answer above the job is still queued and its row still
  // open.
  EXPECT_EQ(job_status(job), "queued");
  EXPECT_EQ(state_of(1), "running");
}

TEST_F(BridgeRoutes, AStoredIdThatDoesNotParseIsAskedAboutAsNull) {
  int64_t job = enqueue_job(ws.core().db, "design", kCoreDesign, Json::object());
  // The raw insert below needs the table, and no poll or upsert has created it in this test.
  create_bridge_table(ws.core().db);
  ws.core().db.execute(
      "INSERT INTO bridge_jobs (bridge_id, local_job_id, state) VALUES ('{bad', ?1, 'running')",
      job);
  standin().script({{"cancelled", {nullptr}}});
  // The id goes out as null, and a null in the answer is matched to the row, so the local job
  // behind it is stopped.
  EXPECT_EQ(cancel_sync().body, Json({{"cancelled", {nullptr}}, {"local_cancelled", {job}}}));
  EXPECT_EQ(standin().bodies(kCancelCheck).at(0)["job_ids"], Json::array({nullptr}));
  EXPECT_EQ(job_status(job), "cancelled");
  // The mark under the id null finds no row: it stays open.
  EXPECT_EQ(ws.core().db.query_opt_text("SELECT state FROM bridge_jobs WHERE bridge_id = '{bad'"),
            "running");
}

TEST_F(BridgeRoutes, StatusShowsTheNewestRunningWebJob) {
  int64_t older = web_job("older", {{"prompt", "old"}});
  int64_t newer = web_job("newer", {{"garment", "hoodie"}});
  // Both rows may be created within the same second, so one is dated back to make the order
  // certain.
  ws.core().db.execute(
      "UPDATE bridge_jobs SET created_at = '2020-01-01 00:00:00' WHERE bridge_id = '\"older\"'");
  set_running(newer);
  // The status is that of the local job, not of the row. The payload has no prompt and no source:
  // the first is shown as null, the second as the ordinary web source.
  EXPECT_EQ(status().body, Json({{"active", true},
                                 {"bridge_job_id", "newer"},
                                 {"garment", "hoodie"},
                                 {"local_job_id", newer},
                                 {"prompt", nullptr},
                                 {"source", "Web Studio"},
                                 {"status", "running"}}));
  // The newest one's job is done (not yet delivered): nothing is active,
  // whatever the older one does.
  finish(newer, kJobDone, Json::object());
  EXPECT_EQ(job_status(older), "queued");
  EXPECT_EQ(status().body, Json({{"active", false}}));
}

TEST_F(BridgeRoutes, StoppingAWebJobHereTellsTheService) {
  int64_t job = web_job("w-9");
  set_running(job);
  write(output_of(job), picture(4, 4));
  // This is the general job route, which has to notice by itself that the job belongs to the web.
  ApiReply r = ws.call("POST", "/api/v1/jobs/" + std::to_string(job) + "/cancel");
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.body["job"]["status"], "cancelled");
  EXPECT_FALSE(fs::exists(output_of(job)));
  EXPECT_EQ(state_of("w-9"), "cancelled");
  // Comparing the whole list also shows that exactly one report went out. It carries the cancelled
  // mark and a message, but no result.
  EXPECT_EQ(standin().bodies(kComplete),
            std::vector<Json>{Json({{"cancelled", true},
                                    {"error",
                                     "This design was stopped on the PC running Loomaris, so no "
                                     "image was delivered."},
                                    {"job_id", "w-9"},
                                    {"machine_id", machine_id()}})});

  // An ended job is not cancelled again: nothing goes out.
  standin().reset();
  // The job has already ended, so this call must not send a second report.
  ws.call("POST", "/api/v1/jobs/" + std::to_string(job) + "/cancel");
  EXPECT_TRUE(standin().requests().empty());

  // Without a transport the row is still closed.
  ws.core().service = nullptr;
  // The stop has to work offline too: the row is closed, and only the report is left out.
  int64_t second = web_job("w-10");
  EXPECT_EQ(ws.call("POST", "/api/v1/jobs/" + std::to_string(second) + "/cancel").status, 200);
  EXPECT_EQ(state_of("w-10"), "cancelled");
  EXPECT_TRUE(standin().requests().empty());
}

TEST_F(BridgeRoutes, TheInterfaceIsAnsweredWhileTheServiceStalls) {
  // The service holds each answer back for 1.5 seconds, long enough to look at the interface in
  // the meantime.
  standin().script(
      {{"claims", {BridgeStandin::claim_of("slow", {{"prompt", "tee"}})}}, {"stall_ms", 1500}});
  auto first = std::async(std::launch::async, [&] { return poll(); });
  auto second = std::async(std::launch::async, [&] { return poll(); });
  // Gives the polls time to reach the service, so the calls below fall into the stall.
  std::this_thread::sleep_for(200ms);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ws.call("GET", "/api/v1/jobs").status, 200);
  EXPECT_EQ(status().status, 200);
  // About 1.3 seconds of the stall are left at the start of the measurement, so a poll that kept
  // the lock while waiting would go well past this limit.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
  Json a = first.get().body;
  Json b = second.get().body;
  // One poll at a time: the later one found the claimed job queued.
  EXPECT_EQ(standin().bodies(kClaim).size(), 1u);
  // Either thread may get in first, so the sum is checked: exactly one of the two polls claimed.
  EXPECT_EQ(a["claimed"].get<bool>() + b["claimed"].get<bool>(), 1) << a << b;
  EXPECT_EQ(ws.core().db.query_int64("SELECT count(*) FROM jobs"), 1);
}

TEST_F(BridgeRoutes, TheTableAsTheSqliteShellSeesIt) {
  // The two calls get the local jobs 1 and 2, in this order.
  web_job(42);
  web_job("job-7");
  // A fixed time makes the shell's output comparable. The updated_at column still varies and is
  // left out of the query.
  ws.core().db.execute("UPDATE bridge_jobs SET created_at = '2020-01-01 00:00:00'");
  // An upsert of an existing row replaces the local job, here with NULL, along with the state and
  // the error, but keeps created_at.
  upsert_bridge_job(ws.core().db, 42, std::nullopt, kBridgeErrorPending, std::string("later"));
  // Marking an id without a row adds none: the output below still has two.
  mark_bridge_job_completed(ws.core().db, "no such row");
  // The sqlite3 program opens the file on its own, so it sees what was really written. The quote()
  // calls tell NULL from text.
  std::string out = loomaris::testing::run_command(
      "sqlite3 " + loomaris::testing::shell_quote((ws.dir() / "loomaris.db").string()) +
      " \".schema bridge_jobs\" \"SELECT bridge_id, quote(local_job_id), state, quote(error), "
      "created_at FROM bridge_jobs ORDER BY bridge_id\"");
  EXPECT_EQ(
      out,
      "CREATE TABLE bridge_jobs (bridge_id TEXT PRIMARY KEY, local_job_id INTEGER, state TEXT "
      "NOT NULL, error TEXT, created_at TEXT NOT NULL DEFAULT (datetime('now')), updated_at "
      "TEXT NOT NULL DEFAULT (datetime('now')));\n"
      "\"job-7\"|2|running|NULL|2020-01-01 00:00:00\n"
      "42|NULL|error_pending|'later'|2020-01-01 00:00:00\n");
}

}  // namespace
}  // namespace loomaris::ai
