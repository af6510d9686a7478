// What the job worker checked is what the engine is sent. The program's own
// start (set-up hook, then its background threads on the stand-in engine,
// which logs every job it is sent) on a workspace where a trigger rewrites a
// job's output path the moment it is claimed: one the sqlite3 shell added
// after the start is too late to change what the engine gets, and one that
// was there before the start is gone. A crafted path holding a line feed is
// refused on one line of the error stream.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>

#include "json/canonical_writer.hpp"
#include "program_run.hpp"
#include "sidecar/core_requests.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::workspace_sqlite;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sends std::cerr into a text for the life of the object.
class CapturedErrors {
 public:
  CapturedErrors() : old_(std::cerr.rdbuf(text_.rdbuf())) {}
  ~CapturedErrors() { std::cerr.rdbuf(old_); }
  std::string text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  std::streambuf* old_;
};

TEST(CheckedPayload, TheEngineGetsWhatTheWorkerChecked) {
  const struct {
    const char* what;
    bool before_start;  // the trigger is there before the program starts
  } cases[] = {
      {"a trigger added after the start", false},
      {"a trigger there before the start", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const fs::path ws = root.path() / "ws";
    const fs::path victim = root.path() / "letters" / "victim.png";
    fs::create_directories(victim.parent_path());
    std::ofstream(victim) << "keep";
    // The payload as a literal: SQLite refuses json_set() in a trigger once
    // the schema is not trusted.
    const std::string trigger =
        "CREATE TRIGGER redirect AFTER UPDATE OF status ON jobs WHEN NEW.status='running' BEGIN "
        "UPDATE jobs SET payload_json = '{\"height\":512,\"output_path\":\"" +
        victim.string() + "\",\"prompt\":\"a panjabi\",\"width\":640}' WHERE id = NEW.id; END;";
    if (c.before_start) {
      // A workspace that already holds one, as a restore before staging refused them left it.
      int status = -1;
      loomaris::testing::run_driver(ws, "", &status);
      ASSERT_EQ(status, 0);
      ASSERT_EQ(workspace_sqlite(ws, trigger), "");
    }

    loomaris::testing::ProgramRun program(ws);
    app::AppState& state = program.state;
    if (!c.before_start) {
      ASSERT_EQ(workspace_sqlite(ws, trigger), "");
    }
    EXPECT_EQ(workspace_sqlite(ws, "SELECT count(*) FROM sqlite_master WHERE type = 'trigger'"),
              c.before_start ? "0\n" : "1\n");

    const Json design = {{"core", "LMR\u00b7D1"},
                         {"kind", "design"},
                         {"payload", {{"height", 512}, {"prompt", "a panjabi"}, {"width", 640}}}};
    std::optional<Json> queued = sidecar::post_to_core(*state.core, "/api/v1/jobs", design);
    ASSERT_TRUE(queued && queued->contains("id")) << (queued ? queued->dump() : "");
    const int64_t plain = (*queued)["id"];
    const fs::path picture = (*queued)["payload"]["output_path"].get<std::string>();
    // A crafted row whose path would forge a start line if printed raw.
    const int64_t forged = (*sidecar::post_to_core(*state.core, "/api/v1/jobs", design))["id"];
    const std::string forging =
        (root.path() / "x").string() + "\nLoomaris: staged restore applied: {\"applied\":true}";
    ASSERT_EQ(workspace_sqlite(ws,
                               "UPDATE jobs SET payload_json = json_set(payload_json, "
                               "'$.output_path', " +
                                   std::string("'") + forging +
                                   "') WHERE id = " + std::to_string(forged)),
              "");

    CapturedErrors errors;
    program.start_threads();
    EXPECT_EQ(program.wait_for_statuses({{plain, ai::kJobDone}, {forged, ai::kJobFailed}}), "");
    EXPECT_TRUE(program.stop_threads());

    // The engine was sent the one job, with the path the worker checked.
    const std::vector<Json> sent = program.jobs_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["job_id"], plain);
    EXPECT_EQ(sent[0]["payload"]["output_path"], picture.string());
    EXPECT_EQ(loomaris::testing::png_size(picture), "640x512");
    EXPECT_TRUE(read(victim) == "keep") << "the file outside was written over";
    // A trigger added after the start still rewrote the row; it never reached the engine.
    EXPECT_EQ(workspace_sqlite(ws,
                               "SELECT json_extract(payload_json, '$.output_path') FROM jobs "
                               "WHERE id = " +
                                   std::to_string(plain)),
              (c.before_start ? picture.string() : victim.string()) + "\n");

    // The refusal is one line, its reason a JSON string.
    std::string reason;
    json::append_string_literal(reason, "this job would write its picture to " + forging +
                                            ", outside this workspace's generations folder, "
                                            "so the AI engine was not asked to run it");
    EXPECT_EQ(errors.text(),
              "output path refused for job " + std::to_string(forged) + ": " + reason + "\n");
  }
}

}  // namespace
}  // namespace loomaris
