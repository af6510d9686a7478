// A workspace's pictures after its backup is restored into a workspace at
// another path, or after its folder is moved. Rows keep the absolute paths of
// the folder they were written in (board files, job outputs, the assets made
// from them); every reader finds the file in the folder the workspace has
// now: the board shows its pictures and a delete removes the file, a finished
// generation links as a cover, a match result shows its picture, and the web
// bridge sends a finished job's picture.
#include <gtest/gtest.h>

#include <functional>

#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "pdf/pdf_test_support.hpp"
#include "support/bridge_standin.hpp"
#include "support/jpeg_check.hpp"
#include "support/workspace_fixture.hpp"
#include "text/base64.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using loomaris::testing::BridgeStandin;
using loomaris::testing::TempDir;

BridgeStandin& standin() {
  static BridgeStandin s;
  return s;
}

std::string picture(uint32_t width, uint32_t height, char shade) {
  pdf::test::PngParts p;
  p.width = width;
  p.height = height;
  std::string row(size_t{width} * 3, shade);
  for (uint32_t y = 0; y < height; ++y) p.scanlines += '\0' + row;
  return pdf::test::build_png(p);
}

// One start of the core on a folder, as a program starts it (a staged
// restore is applied first); the program ends with the object.
struct Program {
  explicit Program(const fs::path& folder) : core(api::open_workspace(folder)) {
    state().service = standin().transport();
  }
  CoreState& state() {
    return core.with_lock([](CoreState& s) -> CoreState& { return s; });
  }
  ApiReply call(const std::string& method, const std::string& path,
                std::optional<Json> body = std::nullopt) {
    ApiReply reply = api::route_api_request(core, method, path, std::move(body));
    if (reply.has_body_text()) reply.body = json::body_tree(reply);
    return reply;
  }
  // The oldest queued job run as the engine runs it: a design job's picture
  // written where its payload says, then the outcome recorded.
  int64_t run_next_job(const std::function<Json(const ai::Job&)>& result_of) {
    CoreState& s = state();
    ai::ClaimedJob claimed = ai::claim_next_runnable_job(s.db, "engine", s.workspace_dir);
    EXPECT_EQ(claimed.kind, ai::ClaimedJob::Kind::Run);
    ai::set_job_status(s.db, claimed.job.id, ai::kJobDone, result_of(claimed.job));
    return claimed.job.id;
  }
  int64_t run_design_job(const std::string& bytes) {
    return run_next_job([&](const ai::Job& job) {
      const std::string out = job.payload.at("output_path").get<std::string>();
      pdf::test::write_file(out, bytes);
      return Json{{"output", out}, {"status", "done"}};
    });
  }
  SharedCore core;
};

// What the first workspace made, to be found again.
struct Made {
  std::vector<std::string> board_files;  // file names, oldest first
  std::vector<std::string> board_bytes;
  int64_t pack_id = 0;
  int64_t unlinked_job = 0;
  int64_t render_asset = 0;
  std::string web_picture;
};

const Json kWebJob = "web-7";

// Board items, a tech pack whose cover is a finished generation, a second
// generation not linked yet, a match request whose result is that cover, and
// a web-studio job run here whose picture the service has not taken yet.
Made fill(const fs::path& folder) {
  Made made;
  Program p(folder);
  for (const auto& [kind, shade] : {std::pair{"reference", 'r'}, std::pair{"moodboard", 'm'}}) {
    const std::string bytes = picture(12, 8, shade);
    ApiReply saved =
        p.call("POST", "/api/v1/studio/board",
               Json{{"kind", kind}, {"name", kind}, {"data_base64", text::base64_encode(bytes)}});
    EXPECT_EQ(saved.status, 201) << saved.body;
    made.board_files.push_back(fs::path(saved.body["path"].get<std::string>()).filename().string());
    made.board_bytes.push_back(bytes);
  }
  p.state().db.exec(
      "INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027');"
      "INSERT INTO styles (season_id, code, name) VALUES (1, 'TEE-1', 'Boxy Tee')");
  ApiReply pack = p.call("POST", "/api/v1/styles/1/tech-pack", Json::object());
  EXPECT_EQ(pack.status, 201) << pack.body;
  made.pack_id = pack.body["id"];
  const std::string pack_path = "/api/v1/tech-packs/" + std::to_string(made.pack_id);

  const Json design = {
      {"core", "LMR\u00b7D1"}, {"kind", "design"}, {"payload", {{"prompt", "tee"}}}};
  EXPECT_EQ(p.call("POST", "/api/v1/jobs", design).status, 201);
  EXPECT_EQ(p.call("POST", "/api/v1/jobs", design).status, 201);
  const int64_t cover_job = p.run_design_job(picture(16, 16, 'c'));
  made.unlinked_job = p.run_design_job(picture(20, 10, 'u'));
  ApiReply linked =
      p.call("POST", pack_path + "/assets", Json{{"job_id", cover_job}, {"role", "cover_render"}});
  EXPECT_EQ(linked.status, 201) << linked.body;
  made.render_asset =
      p.state().db.query_int64("SELECT id FROM assets WHERE job_id = ?1", cover_job);

  const fs::path swatch = folder / "generations" / "swatch.png";
  pdf::test::write_file(swatch, picture(4, 4, 's'));
  p.state().db.execute("INSERT INTO assets (kind, path, original_name) VALUES (?1, ?2, ?3)",
                       "swatch_image", swatch.string(), "navy.png");
  const int64_t swatch_id = p.state().db.last_insert_rowid();
  ApiReply match =
      p.call("POST", "/api/v1/rnd/match-requests", Json{{"swatch_asset_id", swatch_id}});
  EXPECT_EQ(match.status, 201) << match.body;
  p.run_next_job([&](const ai::Job&) {
    return Json{{"results", Json::array({Json{{"asset_id", made.render_asset}, {"score", 0.9}}})},
                {"status", "done"}};
  });

  standin().reset();
  standin().script({{"claims", {BridgeStandin::claim_of(kWebJob, {{"prompt", "kurta"}})}}});
  ApiReply claimed = p.call("POST", "/api/v1/bridge/poll");
  EXPECT_EQ(claimed.body["claimed"], true) << claimed.body;
  made.web_picture = picture(48, 32, 'w');
  p.run_design_job(made.web_picture);
  return made;
}

// Every picture of `made` read in the workspace at `folder`, then a board delete.
void expect_pictures_here(Program& p, const fs::path& folder, const Made& made) {
  Json files = p.call("GET", "/api/v1/studio/board").body["files"];
  ASSERT_EQ(files.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const Json& file = files[1 - i];  // newest first
    EXPECT_EQ(file["data_url"], "data:image/png;base64," + text::base64_encode(made.board_bytes[i]))
        << made.board_files[i];
  }

  const std::string pack_path = "/api/v1/tech-packs/" + std::to_string(made.pack_id);
  ApiReply linked = p.call("POST", pack_path + "/assets",
                           Json{{"job_id", made.unlinked_job}, {"role", "cover_render"}});
  EXPECT_EQ(linked.status, 201) << linked.body;

  Json requests = p.call("GET", "/api/v1/rnd/match-requests").body["match_requests"];
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["gen_state"], "done");
  EXPECT_EQ(requests[0]["results"][0]["asset"]["id"], made.render_asset) << requests;

  standin().reset();
  EXPECT_EQ(p.call("POST", "/api/v1/bridge/poll").body["completed"], 1);
  Json sent;
  for (const Json& body : standin().bodies("/api/bridge/complete")) {
    if (body["job_id"] == kWebJob) sent = body;
  }
  ASSERT_TRUE(sent.is_object()) << json::to_compact(standin().requests());
  EXPECT_FALSE(sent.contains("error")) << sent;
  std::optional<std::string> jpeg = testing::jpeg_of_data_url(sent.value("result", ""));
  ASSERT_TRUE(jpeg);
  testing::DjpegRun run = testing::run_djpeg(*jpeg);
  EXPECT_EQ(std::make_pair(run.width, run.height), std::make_pair(48u, 32u));

  const int64_t oldest = files[1]["id"];
  EXPECT_EQ(p.call("DELETE", "/api/v1/studio/board/" + std::to_string(oldest)).status, 200);
  EXPECT_FALSE(fs::exists(folder / "board" / made.board_files[0]));
  EXPECT_TRUE(fs::exists(folder / "board" / made.board_files[1]));
}

TEST(PicturesElsewhere, EveryPictureIsFoundInTheFolderTheWorkspaceHasNow) {
  ASSERT_TRUE(standin().started());
  const struct {
    const char* name;
    // Takes the filled workspace `x` elsewhere; the folder to start in.
    std::function<fs::path(const fs::path& root, const fs::path& x)> relocate;
  } cases[] = {
      {"a backup restored into another workspace, the first one moved away",
       [](const fs::path& root, const fs::path& x) {
         std::string archive;
         {
           Program p(x);
           ApiReply made = p.call("POST", "/api/v1/settings/backups", Json::object());
           EXPECT_EQ(made.status, 201) << made.body;
           archive = made.body["backup"]["path"].get<std::string>();
         }
         const fs::path y = root / "other" / "restored";
         fs::create_directories(y);
         {
           Program p(y);
           ApiReply staged =
               p.call("POST", "/api/v1/settings/restore/import", Json{{"path", archive}});
           EXPECT_EQ(staged.status, 200) << staged.body;
         }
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
    const Made made = fill(x);
    const fs::path here = c.relocate(root.path(), x);
    {
      Program p(here);
      expect_pictures_here(p, here, made);
    }
    // Nothing was read from, or made in, the folder the rows name, and the
    // copy the backup came from keeps its files.
    EXPECT_FALSE(fs::exists(x));
    if (fs::exists(root.path() / "x-away")) {
      EXPECT_TRUE(fs::exists(root.path() / "x-away" / "board" / made.board_files[0]));
    }
  }
}

}  // namespace
}  // namespace loomaris
