// Linking assets to a pack's working version: a done job's picture registered
// once and shared by later links, a link replaced in place, the order of the
// refusals, and job outputs outside the generations folder refused untouched.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "lab/ai_pack_fixture.hpp"
#include "lab/pack_assets.hpp"

namespace loomaris {
namespace {

using testing::AiPackBench;

// Posts link requests to a pack's asset endpoint and reads the tables back with plain SQL, so the
// tests check both the answer and the stored rows. Each test builds its own bench, whose pack is
// made during construction, before any link can be posted. Jobs and assets come first, then the
// link calls that name them by id. Two helpers flatten a table into one string with a space
// between rows, so a single comparison covers row count and content. The last test calls the
// role-to-kind mapping directly, without a workspace.
struct AssetBench : AiPackBench {
  int64_t pack_id = pack();
  ApiReply link(Json body) {
    return ws.call("POST", "/api/v1/tech-packs/" + std::to_string(pack_id) + "/assets",
                   std::move(body));
  }
  std::string assets() {
    // Joining with || gives NULL as soon as one part is NULL, and group_concat skips NULLs. Only
    // mime and sha256 are wrapped, so a row lacking an owner, job or name would drop out of the
    // text. An empty table yields the empty string.
    return db()
        .query_opt_text(
            "SELECT group_concat(kind || '|' || owner_type || '|' || owner_id || '|' || "
            "job_id || '|' || original_name || '|' || COALESCE(mime, 'NULL') || '|' || "
            "COALESCE(sha256, 'NULL'), ' ') FROM assets")
        .value_or("");
  }
  std::string links() {
    // The inner ORDER BY lists rows by id. The id also stands first in each piece, so a test can
    // cut at the first colon to compare a row's identity apart from its content.
    return db()
        .query_opt_text(
            "SELECT group_concat(id || ':' || asset_id || ':' || role || ':' || sort_order "
            "|| ':' || COALESCE(caption, 'NULL'), ' ') FROM (SELECT * FROM "
            "tech_pack_assets ORDER BY id)")
        .value_or("");
  }
  // There is no WHERE clause, so the answer is meaningful only while the workspace holds a single
  // pack.
  int64_t version() { return db().query_int64("SELECT current_version_id FROM tech_packs"); }
};

TEST(PackAssets, ADoneJobsPictureIsRegisteredOnceAndSharedByLaterLinks) {
  AssetBench bench;
  const int64_t job = bench.done_job();
  // Read before linking, because the asset row is expected to name this version as its owner.
  const std::string v = std::to_string(bench.version());
  const std::string j = std::to_string(job);

  ApiReply first = bench.link(Json{{"job_id", job}, {"role", "cover_render"}});
  ASSERT_EQ(first.status, 201) << testing::error_message(first);
  EXPECT_EQ(bench.assets(),
            "design_render|tech_pack_version|" + v + "|" + j + "|design-1.png|NULL|NULL");
  // A reference into the reply's body, so `first` has to stay alive while it is used.
  const Json& shown = first.body["assets"];
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["job_id"], job);
  EXPECT_EQ(shown[0]["role"], "cover_render");
  EXPECT_EQ(shown[0]["path"], (bench.generations() / "design-1.png").string());

  // The same output under another role: the row is shared, its kind stays.
  ASSERT_EQ(bench.link(Json{{"job_id", job}, {"role", "reference"}}).status, 201);
  // Two links but one asset: the second call finds the row registered for the job's output instead
  // of adding another.
  EXPECT_EQ(bench.count("assets"), 1);
  EXPECT_EQ(bench.count("tech_pack_assets"), 2);
  EXPECT_EQ(
      bench.db().query_opt_text(
          "SELECT group_concat(note || '=' || field_summary_json, ' ') FROM (SELECT * FROM "
          "tech_pack_revisions WHERE note LIKE 'Asset linked%' ORDER BY id)"),
      R"(Asset linked as cover_render={"asset_id":1,"role":"cover_render","section":"assets"} )"
      R"(Asset linked as reference={"asset_id":1,"role":"reference","section":"assets"})");
  // The revision carries the seal that includes the link.
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT CASE WHEN r.snapshot_hash = v.snapshot_hash THEN 'sealed' END FROM "
                "tech_pack_revisions r JOIN "
                "tech_pack_versions v ON v.id = r.version_id ORDER BY r.id DESC LIMIT 1"),
            "sealed");
}

TEST(PackAssets, LinkingAgainUnderOneRoleReplacesOrderAndCaption) {
  AssetBench bench;
  bench.db().exec("INSERT INTO assets (id, kind, path) VALUES (7, 'detail', 'a/b.png')");
  ASSERT_EQ(
      bench
          .link(Json{{"asset_id", 7}, {"role", "detail"}, {"caption", "Pocket"}, {"sort_order", 2}})
          .status,
      201);
  // Holds the row as first written, with order 2 and caption Pocket, for the id comparison below.
  const std::string first = bench.links();
  ASSERT_EQ(bench.link(Json{{"asset_id", 7}, {"role", "detail"}, {"sort_order", 5}}).status, 201);
  EXPECT_EQ(first.substr(0, first.find(':')), bench.links().substr(0, bench.links().find(':')));
  // The second request carries no caption, and the stored one becomes NULL rather than staying
  // Pocket: a repeated link replaces the whole set of optional fields.
  EXPECT_EQ(bench.links().substr(bench.links().find(':')), ":7:detail:5:NULL");
  // A fraction is no sort order; a job named beside an asset is not read.
  ASSERT_EQ(
      bench.link(Json{{"asset_id", 7}, {"role", "detail"}, {"sort_order", 2.5}, {"job_id", 999}})
          .status,
      201);
  // The result is 0, neither 2.5 cut down to 2 nor the 5 left by the call before.
  EXPECT_EQ(bench.links().substr(bench.links().find(':')), ":7:detail:0:NULL");
  ASSERT_EQ(bench.link(Json{{"asset_id", 7}, {"role", "reference"}, {"sort_order", -3}}).status,
            201);
  // The role is part of what identifies a link, so the same asset under another role adds a second
  // row. A negative order is accepted.
  EXPECT_EQ(bench.count("tech_pack_assets"), 2);
}

TEST(PackAssets, RefusalsComeInOrderAndWriteNothing) {
  AssetBench bench;
  const int64_t queued = bench.job("x", "tshirt", "", "queued");
  // This job has a path inside the generations folder, so only its status can be the reason for
  // refusal.
  const int64_t failed =
      bench.job("x", "tshirt", (bench.generations() / "f.png").string(), "failed");
  const int64_t empty = bench.job("x", "tshirt", "");
  // The output path is a number here instead of text, and it is expected to count as no output
  // file, like the empty string above.
  const int64_t number = bench.job("x", "tshirt", 42);
  const std::string q = std::to_string(queued);
  // Several bodies break two rules at once to pin down which is tested first: Cover_render comes
  // with the unknown asset 99, and the answer is about the role. Roles match exactly, with case
  // and leading space significant. In the last case the text "7" and the fraction type 7.0 are not
  // integers, so both ids count as not given.
  const struct {
    Json body;
    std::string outcome;
  } cases[] = {
      {Json{{"role", " "}}, "400 missing or empty field: role"},
      {Json{{"role", "Cover_render"}, {"asset_id", 99}},
       "400 validation error: role must be one of cover_render, flat_front, flat_back, detail, "
       "reference, label, motif, colourway_swatch, got \"Cover_render\""},
      {Json{{"role", " detail"}},
       "400 validation error: role must be one of cover_render, "
       "flat_front, flat_back, detail, reference, label, motif, "
       "colourway_swatch, got \" detail\""},
      {Json{{"role", "detail"}, {"asset_id", 99}}, "404 asset not found: id 99"},
      {Json{{"role", "detail"}, {"job_id", 99}}, "404 job not found: id 99"},
      {Json{{"role", "detail"}, {"job_id", queued}},
       "400 validation error: job " + q + " is queued — only a done job's output can be linked"},
      {Json{{"role", "detail"}, {"job_id", failed}},
       "400 validation error: job " + std::to_string(failed) +
           " is failed — only a done job's output can be linked"},
      {Json{{"role", "detail"}, {"job_id", empty}},
       "400 validation error: job " + std::to_string(empty) + " has no output file to link"},
      {Json{{"role", "detail"}, {"job_id", number}},
       "400 validation error: job " + std::to_string(number) + " has no output file to link"},
      {Json{{"role", "detail"}, {"asset_id", "7"}, {"job_id", 7.0}},
       "400 validation error: asset_id or job_id is required"},
  };
  for (const auto& c : cases) {
    // `link` takes its body by value, so the case keeps its own copy and can still be printed on
    // failure.
    EXPECT_EQ(AiPackBench::outcome(bench.link(c.body)), c.outcome) << c.body.dump();
  }
  EXPECT_EQ(bench.count("assets"), 0);
  EXPECT_EQ(bench.count("tech_pack_assets"), 0);

  // The lock is tested first: a role that is not listed, or no asset at all.
  bench.db().exec("UPDATE tech_packs SET locked = 1");
  // "nope" would earn a 400 on an open pack, so the 409 shows the order.
  EXPECT_EQ(AiPackBench::outcome(bench.link(Json{{"role", "nope"}})), "409 tech pack is locked");
  EXPECT_EQ(AiPackBench::outcome(
                bench.ws.call("POST", "/api/v1/tech-packs/999/assets", Json{{"role", "detail"}})),
            "404 tech pack not found: id 999");
}

// The engine names its output; a path outside the generations folder (an
// engine that wrote elsewhere, an edited row) never becomes an asset, and the
// file it names is left as it is.
TEST(PackAssets, AJobOutputOutsideTheGenerationsFolderIsRefusedUntouched) {
  AssetBench bench;
  const auto outside = bench.ws.dir() / "loomaris-notes.txt";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // anything reads it.
  std::ofstream(outside) << "keep";
  // The subfolder exists, so gen/sub/x.png is refused for its place and not for a missing folder.
  std::filesystem::create_directories(bench.generations() / "sub");
  const std::string gen = bench.generations().string();
  // Covers a sibling of the folder, a climb out through `..` that still begins with the folder's
  // text, a nested file, the folder itself with and without a slash, relative paths, and a Windows
  // path. Only a file directly in the folder is accepted.
  const std::string paths[] = {
      outside.string(),
      (bench.ws.dir() / "loomaris.db").string(),
      gen + "/../loomaris.db",
      gen + "/sub/x.png",
      gen,
      gen + "/",
      "generations/x.png",
      "x.png",
      "C:\\Users\\a\\generations\\x.png",
  };
  for (const std::string& path : paths) {
    // Each path gets a job of its own, and the expected message carries that job's id.
    const int64_t job = bench.job("x", "tshirt", path);
    EXPECT_EQ(AiPackBench::outcome(bench.link(Json{{"role", "cover_render"}, {"job_id", job}})),
              "400 validation error: job " + std::to_string(job) +
                  " names an output outside the workspace's generations folder — it cannot be "
                  "linked")
        << path;
  }
  EXPECT_EQ(bench.count("assets"), 0);
  EXPECT_EQ(testing::run_command("cat " + testing::shell_quote(outside.string())), "keep");
  // Lexically inside is inside, and the path is kept as the job gives it.
  const int64_t job = bench.job("x", "tshirt", gen + "/./y.png");
  // The test never creates y.png, so linking does not depend on the file being there.
  ASSERT_EQ(bench.link(Json{{"role", "cover_render"}, {"job_id", job}}).status, 201);
  // gen/./y.png is stored unnormalised, while the original name is just its last component.
  EXPECT_EQ(bench.db().query_opt_text("SELECT path || '|' || original_name FROM assets"),
            gen + "/./y.png|y.png");
}

TEST(PackAssets, KindsForRoles) {
  // Some roles map to a differently named kind and others keep their own name. Unlisted text,
  // including a listed role in other case, falls back to reference; the endpoint refuses such
  // roles before that matters.
  const std::pair<const char*, const char*> cases[] = {
      {"cover_render", "design_render"},
      {"label", "label_artwork"},
      {"colourway_swatch", "swatch_image"},
      {"flat_back", "flat_back"},
      {"motif", "motif"},
      {"Cover_render", "reference"},
      {"", "reference"},
  };
  for (const auto& [role, kind] : cases) EXPECT_EQ(lab::asset_kind_for_role(role), kind) << role;
}

}  // namespace
}  // namespace loomaris
