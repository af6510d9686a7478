// Swatch match requests: the swatch library and how each swatch is
// described, a request queuing its match job, the job driven through its
// statuses as the engine's worker writes them, the view rebuilt from the job
// on every read, and a result naming a file outside the generations folder
// never handed to the screen.
#include <gtest/gtest.h>

#include "ai/jobs.hpp"
#include "rnd_fixture.hpp"

namespace loomaris {
namespace {

using testing::error_message;
using testing::RndWorkspace;

// The helpers insert asset and tech pack rows straight into the database, while requests go
// through the API and jobs through the engine's own functions. A new fixture for each test
// restarts the ids at 1, and several expected strings rely on that. No image files are written:
// the rows are enough.
class MatchRequests : public ::testing::Test {
 protected:
  RndWorkspace ws;

  // Joining paths does not resolve "..", so a name such as "../loomaris.db" stays in the stored
  // path as written. The test of escaping results needs exactly that.
  std::string in_generations(const std::string& name) {
    return (ws.dir() / "generations" / name).string();
  }
  // Returns the new asset's id. A name left out reads back as null, which the swatch library
  // treats differently from an empty one.
  int64_t asset(const std::string& kind, const std::string& path,
                std::optional<std::string> name = std::nullopt,
                std::optional<std::string> owner_type = std::nullopt,
                std::optional<int64_t> owner_id = std::nullopt) {
    ws.db().execute(
        "INSERT INTO assets (kind, owner_type, owner_id, path, original_name) VALUES (?1, ?2, ?3, "
        "?4, ?5)",
        kind, owner_type, owner_id, path, name);
    return ws.db().last_insert_rowid();
  }
  // A colourway of a pack version of the style, naming the asset as its swatch.
  void colourway(int64_t style_id, const std::string& name, int64_t asset_id) {
    // Rows go in from parent to child, pack, then version, then colourway, since each needs the id
    // of the one before. Every call makes a pack of its own, even for a style that already has
    // one.
    ws.db().execute("INSERT INTO tech_packs (style_id) VALUES (?1)", style_id);
    // Kept in a variable because the next insert replaces the last row id.
    int64_t pack = ws.db().last_insert_rowid();
    ws.db().execute(
        "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, "
        "lifecycle_status, source) VALUES (?1, 1, 'v1', 'Draft', 'human')",
        pack);
    // The last row id is read while the arguments are evaluated, before this insert runs, so it is
    // still the version's id.
    ws.db().execute(
        "INSERT INTO tech_pack_colourways (version_id, name, swatch_asset_id) VALUES (?1, ?2, ?3)",
        ws.db().last_insert_rowid(), name, asset_id);
  }
  Json requests() {
    ApiReply reply = ws.call("GET", "/api/v1/rnd/match-requests");
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and so
    // do not compile in a function that returns one.
    EXPECT_EQ(reply.status, 200) << reply.body.dump();
    return reply.body["match_requests"];
  }
};

TEST_F(MatchRequests, TheLibraryDescribesEachSwatchOnce) {
  int64_t panjabi = ws.style("PJ-01", RndWorkspace::kEid, std::nullopt, std::nullopt, "Panjabi");
  int64_t kurta = ws.style("KT-02", RndWorkspace::kEid, std::nullopt, std::nullopt, "Kurta");
  // Two colourways will name this asset, and it has a file name and an owner type as well. It must
  // still be listed once, described by the first colourway, Navy.
  int64_t used = asset("swatch_image", in_generations("a.png"), "navy.png", "tech_pack_version", 1);
  colourway(panjabi, "Navy", used);
  colourway(kurta, "Indigo", used);
  // Style 99 does not exist, so the owner is passed over and the swatch is described as a plain
  // library one.
  asset("swatch_image", in_generations("b.png"), "", "style", 99);
  asset("swatch_image", in_generations("c.png"));
  // A render that no colourway uses stays out of the library. The later render f.png gets in
  // because a colourway names it as its swatch.
  asset("design_render", in_generations("d.png"), "render.png");
  asset("swatch_image", in_generations("e.png"), "mint.png", "style", kurta);
  int64_t colourway_render = asset("design_render", in_generations("f.png"), "f.png");
  colourway(kurta, "Rust", colourway_render);

  ApiReply reply = ws.call("GET", "/api/v1/rnd/swatches");
  ASSERT_EQ(reply.status, 200);
  Json swatches = reply.body["swatches"];
  std::vector<std::string> labels;
  for (const Json& s : swatches) labels.push_back(s["label"]);
  // Five of the six assets are listed, in id order. A colourway gives the label first, then an
  // owning style, which is why mint.png shows as "KT-02 Kurta", and then the file name. An empty
  // name is kept as it is, while a null one becomes "Swatch".
  EXPECT_EQ(labels, (std::vector<std::string>{"Navy — PJ-01 Panjabi", "", "Swatch", "KT-02 Kurta",
                                              "Rust — KT-02 Kurta"}));
  EXPECT_EQ(swatches[0]["context"].dump(),
            R"({"colourway_name":"Navy","style":{"code":"PJ-01","id":1,"name":"Panjabi"},)"
            R"("type":"colourway"})");
  EXPECT_EQ(swatches[1]["context"].dump(), R"({"type":"library"})");
  EXPECT_EQ(swatches[3]["context"].dump(),
            R"({"code":"KT-02","id":2,"name":"Kurta","type":"style"})");
  EXPECT_EQ(swatches[2]["asset"].dump(),
            "{\"id\":3,\"kind\":\"swatch_image\",\"original_name\":"
            "null,\"path\":\"" +
                in_generations("c.png") + "\"}");
}

TEST_F(MatchRequests, TheViewFollowsTheJobAsTheEngineWritesIt) {
  int64_t swatch = asset("swatch_image", in_generations("s.png"), "navy.png");
  int64_t render = asset("design_render", in_generations("render-1.png"), "render-1.png");
  // Inside the workspace but in another folder: being part of the workspace is not enough for a
  // result's file to be shown.
  int64_t elsewhere =
      asset("design_render", (ws.dir() / "board" / "mood.png").string(), "mood.png");
  int64_t outside = asset("design_render", "/etc/passwd", "passwd");
  // This path begins with the generations folder and then climbs out of it, so a check that
  // compared just the leading text would let it through.
  int64_t escaping = asset("design_render", in_generations("../loomaris.db"), "db");

  ApiReply posted =
      ws.call("POST", "/api/v1/rnd/match-requests",
              Json{{"swatch_asset_id", swatch}, {"actor_id", RndWorkspace::kMarketer}});
  ASSERT_EQ(posted.status, 201) << posted.body.dump();
  Json view = posted.body["match_request"];
  EXPECT_EQ(view["gen_state"], "queued");
  EXPECT_EQ(view["swatch"]["label"], "navy.png");
  const int64_t job_id = view["job_id"];
  // The payload is compared as text, so a renamed key or a changed candidates word fails here
  // before it reaches whatever reads the job.
  EXPECT_EQ(
      ws.sqlite("SELECT kind, core, payload_json, status FROM jobs"),
      "match|LMR\u00b7M1|{\"candidates\":\"design_renders_and_swatches\",\"swatch_asset_id\":" +
          text::int_to_text(swatch) + "}|queued\n");
  EXPECT_EQ(ws.sqlite("SELECT detail FROM audit_log WHERE action = 'rnd.match_requested'"),
            "{\"job_id\":1,\"match_request_id\":1,\"swatch_asset_id\":1}\n");

  // The worker claims the job, then records the engine's answer.
  ASSERT_TRUE(ai::claim_next_job(ws.db()));
  // Nothing but the job has changed since the post, so "running" proves that the view is worked
  // out from the job at read time.
  EXPECT_EQ(requests()[0]["gen_state"], "running");
  // One entry for each kind of answer the view must cope with, in this order: a usable render, a
  // file in another folder, one outside the workspace with a score in words, one climbing out
  // through "..", an unknown asset, an entry with no id, an entry that is no object, and the first
  // render again.
  Json ranked = Json::array(
      {Json{{"asset_id", render}, {"score", 0.93}}, Json{{"asset_id", elsewhere}, {"score", 0.9}},
       Json{{"asset_id", outside}, {"score", "high"}}, Json{{"asset_id", escaping}, {"score", 0.5}},
       Json{{"asset_id", 999}, {"score", 0.4}}, Json{{"score", 0.3}}, Json("not an object"),
       Json{{"asset_id", render}, {"score", 0.1}}});
  ai::set_job_status(ws.db(), job_id, "done", Json{{"results", ranked}});
  Json done = requests()[0];
  EXPECT_EQ(done["gen_state"], "done");
  EXPECT_EQ(done["gen_error"], nullptr);
  // All eight come back in the engine's order: bad entries are blanked, not dropped, and the
  // repeated render is not merged with the first.
  ASSERT_EQ(done["results"].size(), 8u);
  EXPECT_EQ(done["results"][0].dump(),
            "{\"asset\":{\"id\":2,\"kind\":\"design_render\",\"original_name\":\"render-1.png\","
            "\"path\":\"" +
                in_generations("render-1.png") + "\"},\"asset_id\":2,\"score\":0.93}");
  // Files the engine may not name for the screen: outside the generations
  // folder, or reaching out of it.
  for (size_t at : {1u, 2u, 3u}) {
    EXPECT_EQ(done["results"][at]["asset"], nullptr) << at;
    // Just the asset is withheld; its id stays, so the entry can still be told apart from one that
    // named no asset.
    EXPECT_TRUE(done["results"][at]["asset_id"].is_number_integer()) << at;
  }
  // Scores are handed on as the engine gave them, even when they are not numbers.
  EXPECT_EQ(done["results"][2]["score"], "high");
  EXPECT_EQ(done["results"][4].dump(), R"({"asset":null,"asset_id":999,"score":0.4})");
  EXPECT_EQ(done["results"][5].dump(), R"({"asset":null,"asset_id":null,"score":0.3})");
  // A bare string has neither id nor score, yet it keeps its place with all three keys set to
  // null.
  EXPECT_EQ(done["results"][6].dump(), R"({"asset":null,"asset_id":null,"score":null})");
  EXPECT_EQ(done["results"][7]["asset_id"], render);
  // The request row was never touched.
  EXPECT_EQ(ws.sqlite("SELECT id, swatch_asset_id, job_id, created_by_user_id FROM "
                      "rnd_match_requests"),
            "1|1|1|3\n");
}

TEST_F(MatchRequests, EveryJobStateHasItsView) {
  int64_t swatch = asset("swatch_image", in_generations("s.png"));
  // A missing result and an empty object are separate inputs, which is why result is optional: the
  // first passes no result at all, the second a result without keys.
  struct Case {
    const char* name;
    const char* status;  // nullptr: the job row is gone
    std::optional<Json> result;
    const char* gen_state;
    Json gen_error;
    Json results;
  };
  const Json missing_ranks{{"code", "engine_error"},
                           {"message",
                            "the Match Core (LMR\u00b7M1) finished without returning any ranked "
                            "matches — no results were recorded"}};
  // Results are null except when the job is done and holds a list; an empty list still counts as
  // done, with nothing matched. A done job without a list is shown as failed, though its row says
  // done. A failed job's error is passed on untouched, even a null one, and the stock message
  // appears just when there is no error to pass on.
  const Case cases[] = {
      {"done, nothing ranked", "done", Json{{"results", Json::array()}}, "done", nullptr,
       Json::array()},
      {"done without results", "done", Json::object(), "failed", missing_ranks, nullptr},
      {"done with results that are no list", "done", Json{{"results", 3}}, "failed", missing_ranks,
       nullptr},
      {"failed with a plain error", "failed", Json{{"error", "out of memory"}}, "failed",
       "out of memory", nullptr},
      {"failed with a null error", "failed", Json{{"error", nullptr}}, "failed", nullptr, nullptr},
      {"failed without an error", "failed", std::nullopt, "failed",
       Json{{"code", "engine_error"}, {"message", "the match job failed without an error message"}},
       nullptr},
      {"cancelled", "cancelled", std::nullopt, "cancelled", nullptr, nullptr},
      {"gone", nullptr, std::nullopt, "failed",
       Json{{"code", "engine_error"},
            {"message", "the match job record is missing — no result was recorded"}},
       nullptr},
  };
  for (const Case& c : cases) {
    ApiReply posted =
        ws.call("POST", "/api/v1/rnd/match-requests", Json{{"swatch_asset_id", swatch}});
    ASSERT_EQ(posted.status, 201) << c.name;
    const int64_t job_id = posted.body["match_request"]["job_id"];
    // Sets the job running directly, so that each ending is reached from the state a claimed job
    // would be in.
    ws.db().execute("UPDATE jobs SET status = 'running' WHERE id = ?1", job_id);
    if (!c.status) {
      // The request row still points at the job, so the delete needs foreign keys off. They go
      // back on before the next case posts its request.
      ws.db().exec("PRAGMA foreign_keys = OFF");
      ws.db().execute("DELETE FROM jobs WHERE id = ?1", job_id);
      ws.db().exec("PRAGMA foreign_keys = ON");
    } else if (std::string(c.status) == "cancelled") {
      ai::cancel_job(ws.db(), job_id);
    } else {
      ai::set_job_status(ws.db(), job_id, c.status, c.result);
    }
    // The list is newest first, so the request posted in this pass is at the front while those of
    // earlier passes pile up behind it.
    Json view = requests()[0];
    EXPECT_EQ(view["gen_state"], c.gen_state) << c.name;
    EXPECT_EQ(view["gen_error"], c.gen_error) << c.name;
    EXPECT_EQ(view["results"], c.results) << c.name;
  }
  ApiReply none = ws.call("GET", "/api/v1/rnd/match-requests");
  // No request drops out of the list, not even the one whose job row was deleted.
  EXPECT_EQ(none.body["match_requests"].size(), std::size(cases));
}

TEST_F(MatchRequests, RefusalsWriteNothing) {
  // Asset 1 is a render that no colourway uses, so the library below is empty, and the cases can
  // name an asset that exists but is not a swatch.
  asset("design_render", in_generations("d.png"));
  EXPECT_EQ(ws.call("GET", "/api/v1/rnd/match-requests").body.dump(), R"({"match_requests":[]})");
  EXPECT_EQ(ws.call("GET", "/api/v1/rnd/swatches").body.dump(), R"({"swatches":[]})");
  // Taken after the asset is inserted, so a difference later could come just from the refused
  // requests.
  const std::string before = ws.lab_rows();
  struct Case {
    std::optional<Json> body;
    int status;
    const char* message;
  };
  // An id of the wrong kind is refused here, neither rounded from 3.5 nor parsed from "1", whereas
  // an experiment's references pass such values over. The last case breaks two rules, a render as
  // swatch and a Designer as actor, and gets 403: the role is checked before the asset's kind.
  const Case cases[] = {
      {std::nullopt, 400, "request body must be a JSON object"},
      {Json{{"swatch_asset_id", 3.5}}, 400, "missing or non-integer field: swatch_asset_id"},
      {Json{{"swatch_asset_id", "1"}}, 400, "missing or non-integer field: swatch_asset_id"},
      {Json{{"swatch_asset_id", 8}}, 404, "asset not found: id 8"},
      {Json{{"swatch_asset_id", 1}}, 400,
       "validation error: asset 1 is a design_render — a match starts from a swatch: a swatch "
       "image, or a colourway swatch in use"},
      {Json{{"swatch_asset_id", 1}, {"actor_id", RndWorkspace::kDesigner}}, 403,
       "forbidden: rafi (Designer) cannot edit the R&D Lab — the core grants R&D edits to the "
       "CEO, the Project Manager and the Marketer"},
  };
  for (const Case& c : cases) {
    ApiReply reply = ws.call("POST", "/api/v1/rnd/match-requests", c.body);
    EXPECT_EQ(reply.status, c.status) << c.message;
    EXPECT_EQ(error_message(reply), c.message);
  }
  EXPECT_EQ(ws.lab_rows(), before);
}

}  // namespace
}  // namespace loomaris
