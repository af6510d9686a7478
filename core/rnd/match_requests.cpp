/*
 * Queues a match job for a swatch and shows each request by reading that job again. Creating a
 * request checks the asset, then writes the job and the row pointing at it in one transaction. A
 * view follows the job id to the job, turns its status and result into a state, an error and
 * results, and adds to each ranked entry the asset it names. The state is not written back to the
 * request, so two reads of one request can differ.
 */
#include "rnd/match_requests.hpp"

#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "rnd/swatches.hpp"
#include "text/number_text.hpp"

namespace loomaris::rnd {

namespace {

Json engine_error(std::string_view message) {
  return ai::job_error("engine_error", message);
}

// The summary of a result's asset, when the asset exists and its file lies
// directly inside this workspace's generations folder (a path of the folder
// the workspace had before a restore or a move names its file here).
Json result_asset(CoreState& core, int64_t asset_id) {
  std::optional<Json> asset = load_asset_summary(core.db, asset_id);
  // Without a workspace folder there is nothing to test the path against, so the asset is
  // withheld.
  if (!asset || !core.workspace_dir) return nullptr;
  const Json& path = (*asset)["path"];
  // The kind test must come first: get_ref to a string throws on any other kind, such as the null
  // of a missing path.
  if (!path.is_string() ||
      !workspace_folder_file_of(*core.workspace_dir, ai::kGenerationsFolderName,
                                path.get_ref<const std::string&>())) {
    return nullptr;
  }
  return *asset;
}

// Starts with all three keys null, so every early return still gives a complete entry. An element
// {"asset_id": 12, "score": 0.8} whose file lies elsewhere keeps 12 and 0.8 with a null asset; an
// element that is no object gives three nulls.
Json result_entry(CoreState& core, const Json& element) {
  Json entry{{"asset_id", nullptr}, {"score", nullptr}, {"asset", nullptr}};
  if (!element.is_object()) return entry;
  if (auto score = element.find("score"); score != element.end()) entry["score"] = *score;
  auto id = element.find("asset_id");
  if (id == element.end()) return entry;
  std::optional<int64_t> asset_id = json::as_i64(*id);
  if (!asset_id) return entry;
  entry["asset_id"] = *asset_id;
  entry["asset"] = result_asset(core, *asset_id);
  return entry;
}

// An error is filled in only for a failed state and results only for a done one; three nulls stand
// for a request without a job.
struct MatchState {
  Json gen_state = nullptr;
  Json gen_error = nullptr;
  Json results = nullptr;
};

MatchState match_state(CoreState& core, int64_t job_id) {
  std::optional<ai::Job> job = ai::get_job(core.db, job_id);
  if (!job) {
    return {"failed", engine_error("the match job record is missing — no result was recorded"),
            nullptr};
  }
  // Guards both key lookups below, as a job may have no result or one that is not an object.
  const bool object_result = job->result && job->result->is_object();
  if (job->status == ai::kJobDone) {
    // Points into the job's own result, so it is valid only while the job is in scope.
    const Json* ranked = nullptr;
    if (object_result) {
      auto it = job->result->find("results");
      if (it != job->result->end() && it->is_array()) ranked = &*it;
    }
    // A finished job without an array of results is shown as failed, while an empty array still
    // counts as done, with no matches.
    if (!ranked) {
      return {"failed",
              engine_error("the Match Core (LMR·M1) finished without returning any ranked "
                           "matches — no results were recorded"),
              nullptr};
    }
    Json results = Json::array();
    for (const Json& element : *ranked) results.push_back(result_entry(core, element));
    return {"done", nullptr, std::move(results)};
  }
  if (job->status == ai::kJobFailed) {
    if (object_result) {
      // The recorded error is passed on unchanged, whatever its shape; only a missing key gets the
      // general message.
      auto it = job->result->find("error");
      if (it != job->result->end()) return {"failed", *it, nullptr};
    }
    return {"failed", engine_error("the match job failed without an error message"), nullptr};
  }
  // Any other status goes out in the job's own word, with neither error nor results.
  return {job->status, nullptr, nullptr};
}

}  // namespace

std::optional<MatchRequest> get_match_request(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<MatchRequestTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<MatchRequestTable>, id);
}

Json build_match_request_view(CoreState& core, const MatchRequest& request) {
  Json view = db::to_json<MatchRequestTable>(request);
  MatchState state;
  if (request.job_id) state = match_state(core, *request.job_id);
  view["gen_state"] = std::move(state.gen_state);
  view["gen_error"] = std::move(state.gen_error);
  view["results"] = std::move(state.results);
  std::optional<Json> swatch = describe_swatch(core.db, request.swatch_asset_id);
  view["swatch"] = swatch ? std::move(*swatch) : Json(nullptr);
  return view;
}

ApiReply handle_get_rnd_match_requests(CoreState& core) {
  static const std::string sql = db::select_from<MatchRequestTable>() + " ORDER BY id DESC";
  std::vector<MatchRequest> requests = core.db.query_rows(sql, db::read_row<MatchRequestTable>);
  json::StreamWriter out;
  out.begin_object();
  out.key("match_requests").begin_array();
  // Nothing is kept between views: each request with a job costs a job lookup, and each result
  // naming an asset costs another.
  for (const MatchRequest& request : requests) out.value(build_match_request_view(core, request));
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_rnd_match_requests(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  people::require_module_on(core, "rnd");
  int64_t swatch_id = require_int_field(obj, "swatch_asset_id");
  std::optional<int64_t> actor = actor_id_of(body);
  people::check_rnd_edit(core.db, actor);
  std::optional<std::string> kind =
      core.db.query_opt_text("SELECT kind FROM assets WHERE id = ?1", swatch_id);
  if (!kind) throw CoreError::not_found("asset", swatch_id);
  // The colourway lookup runs only for other kinds of asset, which pass when a colourway uses
  // them.
  if (*kind != "swatch_image" && !find_colourway_use(core.db, swatch_id)) {
    throw CoreError::validation("asset " + text::int_to_text(swatch_id) + " is a " + *kind +
                                " — a match starts from a swatch: a swatch image, or a colourway "
                                "swatch in use");
  }
  // The job and the request that points at it are written together, so no
  // match job runs without the request that shows its results.
  db::Transaction tx(core.db);
  const int64_t job_id = ai::enqueue_job(
      core.db, "match", ai::kCoreMatch,
      Json{{"swatch_asset_id", swatch_id}, {"candidates", std::string(kMatchCandidates)}});
  // The job goes in first because the row needs its id.
  core.db.execute(
      "INSERT INTO rnd_match_requests (swatch_asset_id, job_id, created_by_user_id) VALUES (?1, "
      "?2, ?3)",
      swatch_id, job_id, actor);
  const int64_t id = core.db.last_insert_rowid();
  tx.commit();
  // Written after the commit, so the entry names a request that is already stored, and a failure
  // here does not undo it.
  people::insert_audit_log(
      core.db, actor, "rnd.match_requested",
      Json{{"match_request_id", id}, {"swatch_asset_id", swatch_id}, {"job_id", job_id}});
  std::optional<MatchRequest> request = get_match_request(core.db, id);
  if (!request) throw CoreError::not_found("rnd match request", id);
  return ApiReply{201, Json{{"match_request", build_match_request_view(core, *request)}}, {}};
}

}  // namespace loomaris::rnd
