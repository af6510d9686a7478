// Queued jobs of a workspace that comes back in another folder: restored from
// a backup into a workspace at another path, or moved. The program's own start
// (set-up hook, then its background threads on the stand-in engine, which
// logs every job it is sent) has the engine write a job's picture into the
// generations folder the workspace has now; a crafted row naming a file
// outside the workspace fails with the reason, and the engine never hears of it.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "ai/jobs.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "program_run.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::TempDir;
using loomaris::testing::workspace_sqlite;

// One request through the request driver, a program of its own, on `ws`.
Json driver(const fs::path& ws, const std::string& method, const std::string& path,
            const Json& body) {
  int status = -1;
  std::vector<std::string> lines = loomaris::testing::run_driver(
      ws, json::to_compact(Json{{"body", body}, {"method", method}, {"path", path}}) + "\n",
      &status);
  EXPECT_EQ(status, 0);
  if (lines.empty()) return Json::object();
  return json::parse_strict(lines[0]);
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RestoredJobs, TheEngineWritesOnlyIntoTheFolderTheWorkspaceHasNow) {
  const struct {
    const char* name;
    // Takes workspace `x` elsewhere; the folder the program starts in.
    std::function<fs::path(const fs::path& root, const fs::path& x)> relocate;
  } cases[] = {
      {"a backup restored into another workspace, the first one moved away",
       [](const fs::path& root, const fs::path& x) {
         Json made = driver(x, "POST", "/api/v1/settings/backups", Json::object());
         EXPECT_EQ(made["status"], 201) << made;
         const fs::path y = root / "other" / "restored";
         fs::create_directories(y);
         Json staged = driver(y, "POST", "/api/v1/settings/restore/import",
                              Json{{"path", made["body"]["backup"]["path"]}});
         EXPECT_EQ(staged["status"], 200) << staged;
         fs::rename(x, root / "x-away");
         return y;
       }},
      {"the folder moved",
       [](const fs::path& root, const fs::path& x) {
         fs::create_directories(root / "moved");
         fs::rename(x, root / "moved" / "x");
         return root / "moved" / "x";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    const fs::path x = root.path() / "x";
    const Json design = {{"core", "LMR\u00b7D1"},
                         {"kind", "design"},
                         {"payload", {{"height", 512}, {"prompt", "a panjabi"}, {"width", 640}}}};
    Json queued = driver(x, "POST", "/api/v1/jobs", design);
    ASSERT_EQ(queued["status"], 201) << queued;
    const int64_t plain = queued["body"]["id"];
    const fs::path name =
        fs::path(queued["body"]["payload"]["output_path"].get<std::string>()).filename();
    // A crafted row: the job names a file of the user's outside the workspace.
    const int64_t crafted = driver(x, "POST", "/api/v1/jobs", design)["body"]["id"];
    const fs::path victim = root.path() / "letters" / "victim.png";
    fs::create_directories(victim.parent_path());
    std::ofstream(victim) << "keep";
    EXPECT_EQ(workspace_sqlite(x,
                               "UPDATE jobs SET payload_json = json_set(payload_json, "
                               "'$.output_path', '" +
                                   victim.string() + "') WHERE id = " + std::to_string(crafted)),
              "");

    const fs::path here = c.relocate(root.path(), x);

    // The program's own start on the folder, its threads on the stand-in engine.
    loomaris::testing::ProgramRun program(here);
    program.start_threads();
    EXPECT_EQ(program.wait_for_statuses({{plain, ai::kJobDone}, {crafted, ai::kJobFailed}}), "");
    EXPECT_TRUE(program.stop_threads());

    // The engine was sent the one job, told to write here.
    const fs::path picture = here / "generations" / name;
    const std::vector<Json> sent = program.jobs_sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["job_id"], plain);
    EXPECT_EQ(sent[0]["payload"]["output_path"], picture.string());
    EXPECT_EQ(loomaris::testing::png_size(picture), "640x512");
    EXPECT_EQ(workspace_sqlite(here,
                               "SELECT json_extract(payload_json, '$.output_path') || '|' || "
                               "json_extract(result_json, '$.output') FROM jobs WHERE id = " +
                                   std::to_string(plain)),
              picture.string() + "|" + picture.string() + "\n");

    EXPECT_EQ(workspace_sqlite(here, "SELECT status, attempts, result_json FROM jobs WHERE id = " +
                                         std::to_string(crafted)),
              "failed|0|" +
                  json::to_compact(
                      Json{{"error",
                            {{"code", "output_path_refused"},
                             {"message", "this job would write its picture to " + victim.string() +
                                             ", outside this workspace's generations "
                                             "folder, so the AI engine was not asked to "
                                             "run it"}}}}) +
                  "\n");
    EXPECT_TRUE(read(victim) == "keep") << "the file outside was written over";
    // Nothing was written where the workspace was, nor into the copy a backup came from.
    EXPECT_FALSE(fs::exists(x));
    EXPECT_FALSE(fs::exists(root.path() / "x-away" / "generations" / name));
  }
}

}  // namespace
}  // namespace loomaris
